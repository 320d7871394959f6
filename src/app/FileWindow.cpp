// placeholder until the File window lands (the bake helper owns this file; replace freely)
#include "app/FileWindow.h"

void FileWindow::draw(Planet&) {}
void FileWindow::afterFrameDrawn(int, int) {}
