// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "account/login_controller.h"
#include "util/corvala_error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorosignal.h>

// One request of FakeSignIn, open until `finished`.
class FakeSignInStep : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool done = false;

signals:
    void finished(bool ok, const QString &error);
};

// Stands in for AuthService behind a LoginController: records every request
// and holds it open until the test ends it, in whatever order. An ended
// request's outcome is handled before finish…() returns.
class FakeSignIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList requests READ requests NOTIFY changed)
    Q_PROPERTY(QVariantList verifies READ verifies NOTIFY changed)

public:
    using QObject::QObject;

    // Requests a test left open are failed, so that no coroutine waits for
    // ever on a step that is gone (the sanitizer build reports them as leaks).
    ~FakeSignIn() override {
        for (QList<FakeSignInStep *> *steps : {&m_requestSteps, &m_verifySteps})
            for (int i = 0; i < steps->size(); ++i)
                if (!steps->at(i)->done)
                    finish(*steps, i, false, QStringLiteral("Avbruten"));
    }

    // The address of each code request, in the order made.
    QStringList requests() const { return m_requests; }
    // [address, code] of each verification, in the order made.
    QVariantList verifies() const { return m_verifies; }

    Q_INVOKABLE void serve(LoginController *controller) {
        controller->setSteps(
            [this](const QString &email) {
                m_requests.append(email);
                emit changed();
                return hold(m_requestSteps);
            },
            [this](const QString &email, const QString &code) {
                m_verifies.append(QVariant(QStringList{email, code}));
                emit changed();
                return hold(m_verifySteps);
            });
    }

    // Ends the index-th code request or verification; a failure carries the text.
    Q_INVOKABLE void finishRequest(int index, bool ok, const QString &error = QString()) {
        finish(m_requestSteps, index, ok, error);
    }
    Q_INVOKABLE void finishVerify(int index, bool ok, const QString &error = QString()) {
        finish(m_verifySteps, index, ok, error);
    }

signals:
    void changed();

private:
    static QCoro::Task<> wait(FakeSignInStep *step) {
        const auto [ok, error] = co_await qCoro(step, &FakeSignInStep::finished);
        if (!ok)
            throw CorvalaError(error);
    }

    QCoro::Task<> hold(QList<FakeSignInStep *> &steps) {
        steps.append(new FakeSignInStep(this));
        return wait(steps.last());
    }

    static void finish(const QList<FakeSignInStep *> &steps, int index, bool ok, const QString &error) {
        if (index < 0 || index >= steps.size() || steps[index]->done)
            qFatal("FakeSignIn: no open step %d", index);
        FakeSignInStep *step = steps[index];
        step->done = true;
        emit step->finished(ok, error);
        // The awaiting side hears the signal through a queued call: deliver
        // it now.
        QCoreApplication::sendPostedEvents(step, QEvent::MetaCall);
    }

    QStringList m_requests;
    QVariantList m_verifies;
    QList<FakeSignInStep *> m_requestSteps;
    QList<FakeSignInStep *> m_verifySteps;
};
