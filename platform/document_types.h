// Which files the program hands to the desktop to open as help documents: documents only, so
// that a stray script or program named like a help file is never started.
#pragma once

#include <string>

namespace zp {

// True for the extensions txt, html, pdf, rtf, odt and md, in any letter case.
bool IsDocumentFile(const std::string& path);

}  // namespace zp
