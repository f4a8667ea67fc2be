/*
 * Maps errno values to fixed Spanish texts through a single switch, without asking the locale or
 * the C library.
 */
#include "base/system_error_text.hpp"

#include <cerrno>

namespace orlenta {

std::string system_error_text_es(int error_number) {
    // Case labels must differ in value, so an alias cannot have its own line: on Linux EWOULDBLOCK
    // equals EAGAIN and a second case for it would not compile.
    switch (error_number) {
    case EPERM: return "Operación no permitida";
    case ENOENT: return "No existe el archivo o la carpeta";
    case EINTR: return "Llamada interrumpida";
    case EIO: return "Error de entrada/salida";
    case ENXIO: return "No existe el dispositivo o la dirección";
    case EBADF: return "Descriptor de archivo no válido";
    case EAGAIN: return "Recurso no disponible por ahora";
    case ENOMEM: return "No hay memoria suficiente";
    case EACCES: return "Permiso denegado";
    case EBUSY: return "Dispositivo o recurso ocupado";
    case EEXIST: return "El archivo ya existe";
    case EXDEV: return "Enlace entre dispositivos distintos";
    case ENODEV: return "No existe el dispositivo";
    case ENOTDIR: return "No es una carpeta";
    case EISDIR: return "Es una carpeta";
    case EINVAL: return "Argumento no válido";
    case ENFILE: return "Demasiados archivos abiertos en el sistema";
    case EMFILE: return "Demasiados archivos abiertos";
    case ETXTBSY: return "Archivo de texto ocupado";
    case EFBIG: return "Archivo demasiado grande";
    case ENOSPC: return "No queda espacio en el dispositivo";
    case EROFS: return "Sistema de archivos de solo lectura";
    case EMLINK: return "Demasiados enlaces";
    case ENAMETOOLONG: return "Nombre de archivo demasiado largo";
    case ELOOP: return "Demasiados niveles de enlaces simbólicos";
    case ENOTEMPTY: return "La carpeta no está vacía";
    case EOVERFLOW: return "Valor demasiado grande para el tipo de dato";
    // On Linux ENOTSUP has the same value, so it gets this text too.
    case EOPNOTSUPP: return "Operación no admitida";
    case ETIMEDOUT: return "Se agotó el tiempo de espera";
    case ESTALE: return "Referencia a un archivo de red caducada";
    case EDQUOT: return "Se superó la cuota de disco";
    // The number is kept in the text so that an unlisted error can still be identified. Zero and
    // negative values end here as well: 0 gives "Error del sistema n.º 0", not a success text.
    default: return "Error del sistema n.º " + std::to_string(error_number);
    }
}

}  // namespace orlenta
