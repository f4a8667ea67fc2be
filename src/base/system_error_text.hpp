#pragma once
// The operating system's error numbers in the operator's language. The C library's texts follow
// the process locale, which is English wherever no Spanish catalogue is installed.
#include <string>

namespace orlenta {

// "No existe el archivo o la carpeta" for ENOENT; a number without a text of its own gives
// "Error del sistema n.º N".
std::string system_error_text_es(int error_number);

}  // namespace orlenta
