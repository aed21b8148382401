// Layer streams/.
// POSIX side of the error codes: errno values play the Windows codes' parts.
#include <cerrno>

#include "streams/stream_error.hpp"

namespace sum64 {

// A descriptor that is not open plays the part of the invalid handle. EBADF
// cannot: a descriptor open in the other direction gives it too, and that is
// a real error. The back end tells the two apart and gives this code, which
// no errno value takes, to the first only.
const OsErrorCode invalid_handle_error = -EBADF;

StreamErrorKind os_error_kind(OsErrorCode code) noexcept {
    switch (code) {
    case ENOENT: return StreamErrorKind::NotFound;
    case EACCES:
    case EPERM: return StreamErrorKind::PermissionDenied;
    case ECONNREFUSED: return StreamErrorKind::ConnectionRefused;
    case ECONNRESET: return StreamErrorKind::ConnectionReset;
    case EHOSTUNREACH: return StreamErrorKind::HostUnreachable;
    case ENETUNREACH: return StreamErrorKind::NetworkUnreachable;
    case ECONNABORTED: return StreamErrorKind::ConnectionAborted;
    case ENOTCONN: return StreamErrorKind::NotConnected;
    case EADDRINUSE: return StreamErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return StreamErrorKind::AddrNotAvailable;
    case ENETDOWN: return StreamErrorKind::NetworkDown;
    case EPIPE: return StreamErrorKind::BrokenPipe;
    case EEXIST: return StreamErrorKind::AlreadyExists;
    case EAGAIN: return StreamErrorKind::WouldBlock;
    case ENOTDIR: return StreamErrorKind::NotADirectory;
    case EISDIR: return StreamErrorKind::IsADirectory;
    case ENOTEMPTY: return StreamErrorKind::DirectoryNotEmpty;
    case EROFS: return StreamErrorKind::ReadOnlyFilesystem;
    case ELOOP: return StreamErrorKind::FilesystemLoop;
    case EINVAL: return StreamErrorKind::InvalidInput;
    case ETIMEDOUT: return StreamErrorKind::TimedOut;
    case ENOSPC: return StreamErrorKind::StorageFull;
    case ESPIPE: return StreamErrorKind::NotSeekable;
    case EDQUOT: return StreamErrorKind::QuotaExceeded;
    case EFBIG: return StreamErrorKind::FileTooLarge;
    case EBUSY: return StreamErrorKind::ResourceBusy;
    case EDEADLK: return StreamErrorKind::Deadlock;
    case EXDEV: return StreamErrorKind::CrossesDevices;
    case EMLINK: return StreamErrorKind::TooManyLinks;
    case ENAMETOOLONG: return StreamErrorKind::InvalidFilename;
    case ENOSYS: return StreamErrorKind::Unsupported;
    case ENOMEM: return StreamErrorKind::OutOfMemory;
    default: return StreamErrorKind::Uncategorized;
    }
}

}  // namespace sum64
