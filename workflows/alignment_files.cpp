/*
 * Writes the alignment and display-aspect records and the lens table under fixed file names in the
 * folder given at construction; the two record writes succeed only on FileResult::Ok.
 */
#include "workflows/alignment_files.h"

#include "settings/data_files.h"

namespace zp {

bool FolderAlignmentFiles::WriteAlignment(const AlignmentRecord& record) {
    return WriteAlignmentRecord(folder_ / kAlignmentFileName, record) == FileResult::Ok;
}

bool FolderAlignmentFiles::WriteDisplayAspect(const DisplayAspectRecord& record) {
    return WriteDisplayAspectRecord(folder_ / kDisplayAspectFileName, record) == FileResult::Ok;
}

bool FolderAlignmentFiles::WriteLensTable(const LensTable& table) {
    // Qualified so that the call reaches the free writer, not this member of the same name.
    return zp::WriteLensTable(folder_ / kLensTableFileName, table);
}

}  // namespace zp
