// SPDX-License-Identifier: Apache-2.0

#include "failure.h"

#include "util/corvala_error.h"

#include <QCoreApplication>
#include <new>

// Sorts a caught exception by rethrowing it and letting the handlers match its type, the derived
// types before std::exception. A CorvalaError gives its own message in either phase; for the rest,
// the phase picks the wording.
QString describeFailure(std::exception_ptr failure, FailureDuring during) {
    const bool startUp = during == FailureDuring::StartUp;
    try {
        // The pointer must hold an exception: rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const CorvalaError &e) {
        return e.message();
    } catch (const std::bad_alloc &e) {
        if (startUp)
            return QCoreApplication::translate("Failure", "Minnet tog slut när Corvala startade.");
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        if (startUp)
            return QCoreApplication::translate("Failure", "Ett oväntat fel stoppade starten: %1")
                .arg(QString::fromUtf8(e.what()));
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Reached when the thrown value is no std::exception and so has no what() to quote.
    if (startUp)
        return QCoreApplication::translate("Failure", "Ett oväntat fel stoppade starten.");
    return QCoreApplication::translate("Failure", "Okänt fel");
}
