#pragma once
// A look at the structure of a compound file before the structured-storage
// calls open it. Those calls follow sector chains and directory links as the
// file gives them: a chain that loops, a sector number outside the file or a
// count or size beyond what the file holds can make them run for good or
// reserve gigabytes. The check refuses such files and nothing else; reading
// stays with the storage calls.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace xls {

// Reads up to count bytes of the file at the offset; returns the number read.
using TReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t count)>;

// True when the header, the FAT (with its DIFAT), the directory, the
// mini-FAT and the mini stream, the directory links, and the chains and
// sizes of the streams the import reads (the record streams of the root and
// everything inside its sub-storages) are sound.
bool CompoundFileIsSound(uint64_t fileSize, const TReadAt& readAt);

// Raises EOleSysError with STG_E_DOCFILECORRUPT when the file is not sound.
void CheckCompoundFile(uint64_t fileSize, const TReadAt& readAt);

} // namespace xls
