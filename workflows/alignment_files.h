// Where the alignment and display-aspect records go when the alignment writes them.
#pragma once

#include <filesystem>

#include "settings/lens_table.h"
#include "settings/records.h"

namespace zp {

class AlignmentFiles {
public:
    virtual ~AlignmentFiles() = default;
    // Failed writes are not reported to the user: the records stay valid in memory.
    virtual bool WriteAlignment(const AlignmentRecord& record) = 0;
    virtual bool WriteDisplayAspect(const DisplayAspectRecord& record) = 0;
    // The lens table, after the alignment refined a lens into it.
    virtual bool WriteLensTable(const LensTable& table) = 0;
};

// The records' files in one data folder.
class FolderAlignmentFiles final : public AlignmentFiles {
public:
    explicit FolderAlignmentFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    bool WriteAlignment(const AlignmentRecord& record) override;
    bool WriteDisplayAspect(const DisplayAspectRecord& record) override;
    bool WriteLensTable(const LensTable& table) override;

private:
    std::filesystem::path folder_;
};

}  // namespace zp
