// Layer streams/.
// Windows side of the error codes: the kind of each Windows error code.
#include "streams/stream_error.hpp"

namespace sum64 {

const OsErrorCode invalid_handle_error = 6;  // ERROR_INVALID_HANDLE

StreamErrorKind os_error_kind(OsErrorCode code) noexcept {
    using enum StreamErrorKind;
    switch (code) {
    case 2:
    case 3:
    case 15:
    case 53:
    case 67: return NotFound;
    case 5:
    case 10013: return PermissionDenied;
    case 10061: return ConnectionRefused;
    case 10054: return ConnectionReset;
    case 1232:
    case 10065: return HostUnreachable;
    case 1231:
    case 10051: return NetworkUnreachable;
    case 10053: return ConnectionAborted;
    case 10057: return NotConnected;
    case 10048: return AddrInUse;
    case 10049: return AddrNotAvailable;
    case 10050: return NetworkDown;
    case 109:
    case 232: return BrokenPipe;
    case 80:
    case 183: return AlreadyExists;
    case 10035: return WouldBlock;
    case 267: return NotADirectory;
    case 336: return IsADirectory;
    case 145: return DirectoryNotEmpty;
    case 19: return ReadOnlyFilesystem;
    case 1921: return FilesystemLoop;
    case 87:
    case 10022: return InvalidInput;
    case 121:
    case 258:
    case 594:
    case 995:
    case 1053:
    case 1121:
    case 1460:
    case 5910:
    case 7012:
    case 7040:
    case 8014:
    case 8226:
    case 9705:
    case 10060:
    case 13805:
    case 15402:
    case 15403: return TimedOut;
    case 39:
    case 112: return StorageFull;
    case 132: return NotSeekable;
    case 1295:
    case 10069: return QuotaExceeded;
    case 223: return FileTooLarge;
    case 170: return ResourceBusy;
    case 1131: return Deadlock;
    case 17: return CrossesDevices;
    case 1142: return TooManyLinks;
    case 123:
    case 161:
    case 206: return InvalidFilename;
    case 120: return Unsupported;
    case 8:
    case 14: return OutOfMemory;
    default: return Uncategorized;
    }
}

}  // namespace sum64
