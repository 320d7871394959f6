// Looks the parameter up in the generator's panel rows (a few dozen string
// comparisons), so a label lives only in its panel's table.
#include "params/PanelLabels.h"

#include <cstring>

#include "params/PanelTable.h"

const char* panelLabel(const PlanetParameter& parameter, GeneratorKind kind) {
    const std::span<const PanelRow> rows = panelRows(kind);
    for (const PanelRow& row : rows) {
        if (row.parameter != nullptr && std::strcmp(row.parameter, parameter.name) == 0) {
            return row.label;
        }
    }
    return nullptr;
}
