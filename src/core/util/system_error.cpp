// SPDX-License-Identifier: Apache-2.0

#include "system_error.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

// Maps an errno value to a translatable reason through a fixed switch, worded for saving files:
// both ENOENT and ENOTDIR are told as a missing folder. A code without a case gets the C library's
// own text, decoded from the local 8-bit encoding.
QString systemErrorText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QCoreApplication::translate("SystemError", "det finns inte plats kvar på disken");
    case EFBIG: return QCoreApplication::translate("SystemError", "filen blev för stor för platsen");
    case EROFS: return QCoreApplication::translate("SystemError", "platsen går bara att läsa, inte skriva till");
    case EACCES:
    case EPERM: return QCoreApplication::translate("SystemError", "du har inte behörighet att skriva där");
    case ENAMETOOLONG: return QCoreApplication::translate("SystemError", "filnamnet är för långt");
    case ENOENT:
    case ENOTDIR: return QCoreApplication::translate("SystemError", "mappen finns inte");
    case EISDIR: return QCoreApplication::translate("SystemError", "det finns redan en mapp med det namnet");
    case EIO: return QCoreApplication::translate("SystemError", "disken kunde inte läsas eller skrivas");
    case EMFILE:
    case ENFILE: return QCoreApplication::translate("SystemError", "för många öppna filer");
    // Zero means no error was recorded; strerror would describe it as success, which makes no
    // sense as the reason for a failure.
    case 0: return QCoreApplication::translate("SystemError", "okänt fel");
    default: return QString::fromLocal8Bit(::strerror(error));
    }
}
