#pragma once
// A folder as a gzip-compressed tar archive that is the same byte for byte each time the same
// files are packed: entries sorted by name, one fixed time, owner and group 0, and only the
// owner's execute bit taken from the files (as read and execute for all).
#include <filesystem>
#include <string>

// The time every entry carries: 2000-01-01 00:00 UTC.
constexpr long long ArchiveTime = 946684800;

// Writes folder's files and folders under the top folder name top (so that the archive
// unpacks into top/) to archive, replacing it only once it is whole. Symbolic links and
// other special files are refused with EInvalidOperation, as are paths too long for the
// ustar format (100 characters, or 155 more of folders before the last '/').
void WriteTarGz(const std::filesystem::path& folder, const std::string& top,
                const std::filesystem::path& archive);
