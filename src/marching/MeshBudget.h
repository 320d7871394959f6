// How many vertices a marching-cubes build may make: the memory it can still
// have when it starts, divided by what one built vertex costs at the build's
// peak. The count of a rough planet is not known before its build (a smooth
// planet's is, see MeshReservation.cpp), so the build checks its count
// against this budget as it goes and stops cleanly once it is over.
#pragma once

#include <cstddef>

namespace meshBudget {

// Bytes one vertex costs at the peak of a build: its point while the slabs
// are walked and its record made from it, about six indices, and the room an
// array may take when it doubles past its reservation.
size_t bytesPerBuiltVertex();

// The vertices the memory available now can hold: the smaller of the
// system's available memory (MemAvailable) and what an address-space limit
// (RLIMIT_AS) leaves beyond the space in use, and never more than 32-bit
// vertex indices can name. Where neither can be read, the index limit.
size_t affordableVertexCount();

} // namespace meshBudget
