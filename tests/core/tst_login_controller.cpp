// SPDX-License-Identifier: Apache-2.0

// The login screen's flow without a window, over a stand-in for AuthService
// whose requests the test ends in any order.
#include "account/login_controller.h"
#include "backend/supabase_client.h"
#include "fake_sign_in.h"
#include "services/auth_service.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The reason given for a failed code request. The controller shows it after its own introduction,
// so tests expect it within state().
const QString kRefused = QStringLiteral("Connection refused");
// The reason given for a refused verification. The controller shows a text of its own instead, so
// this one must not turn up in state().
const QString kExpired = QStringLiteral("Token has expired or is invalid");
// The introduction expected in the e-mail phase. In the code phase the text names the address
// instead.
const QString kEmailIntro =
    QStringLiteral("Skriv din email — vi mejlar en engångskod till den adressen. Skriv sedan in koden här.");

// A controller served by the stand-in, seen the way a QML binding sees it:
// each value as of its last notification.
struct Flow {
    // Declared before login and so destroyed after it. It also has to outlive login.reset(),
    // because some tests end a request when the controller is already gone.
    FakeSignIn auth;
    // Held by pointer so that a test can destroy the controller in the middle of a request.
    std::unique_ptr<LoginController> login = std::make_unique<LoginController>();
    // This and the next two change only through the controller's signals. Their starting values
    // have to match those of a new controller, or state() would report "not notified" from the
    // beginning.
    bool codeSent = false;
    bool busy = false;
    QString error;
    // This and signedIn count signals rather than noting that one came, so that a repeated signal
    // is noticed.
    int mailed = 0;
    int signedIn = 0;

    // The lambdas keep a pointer to this Flow, so it must stay where it was built. The connections
    // end with the controller that sends the signals. The address set last is a valid one, so
    // tests can ask for a code right away.
    Flow() {
        auth.serve(login.get());
        LoginController *c = login.get();
        QObject::connect(c, &LoginController::codeSentChanged, [this, c] { codeSent = c->codeSent(); });
        QObject::connect(c, &LoginController::busyChanged, [this, c] { busy = c->busy(); });
        QObject::connect(c, &LoginController::errorChanged, [this, c] { error = c->error(); });
        QObject::connect(c, &LoginController::codeMailed, [this] { ++mailed; });
        QObject::connect(c, &LoginController::signedIn, [this] { ++signedIn; });
        login->setEmail(QStringLiteral("ada@example.com"));
    }

    // "email idle", "code busy: <error>", "signed in busy".
    QString state() const {
        // Compares the controller's real values with those last notified. A change without its
        // signal therefore fails every test that compares state(). The controller must still exist
        // when this is called.
        if (login->codeSent() != codeSent || login->busy() != busy || login->error() != error)
            return QStringLiteral("not notified");
        // Signed in outranks the code phase, because codeSent normally stays true after a sign-in.
        QString s = signedIn   ? QStringLiteral("signed in")
                    : codeSent ? QStringLiteral("code")
                               : QStringLiteral("email");
        s += busy ? QStringLiteral(" busy") : QStringLiteral(" idle");
        if (!error.isEmpty())
            s += QStringLiteral(": ") + error;
        return s;
    }

    // The code phase, a full code typed, nothing in flight.
    void toCodePhase() {
        // Ends the newest request, whatever its number, so this also works after earlier ones. The
        // mail it causes is counted in mailed, and tests that check that number take the count
        // before their own requests.
        login->sendCode();
        auth.finishRequest(int(auth.requests().size()) - 1, true);
        login->setCode(QStringLiteral("123456"));
    }

    // Starts a request of the given kind: "send" asks for a code, and any other word verifies the
    // typed one.
    void request(const QString &kind) {
        if (kind == QLatin1String("send"))
            login->sendCode();
        else
            login->verifyCode();
    }

    // Ends a request with success or with the failure text of its kind. Code requests and
    // verifications are numbered separately, each from 0 in the order they were started, so the
    // first verification is 0 even after a code was requested.
    void finish(const QString &kind, int index, bool ok) {
        if (kind == QLatin1String("send"))
            auth.finishRequest(index, ok, kRefused);
        else
            auth.finishVerify(index, ok, kExpired);
    }
};

} // namespace

class TstLoginController : public QObject {
    Q_OBJECT

private slots:
    // With whileBusy set, a valid request is already under way when the bad input is submitted.
    void validation_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("whileBusy");
        QTest::addColumn<QString>("error");
        const QString address = QStringLiteral("Skriv en giltig email-adress");
        const QString code = QStringLiteral("Skriv hela koden från mailet");
        QTest::newRow("empty address") << "send"
                                       << "" << false << address;
        QTest::newRow("blanks only") << "send"
                                     << "   " << false << address;
        QTest::newRow("no at-sign") << "send"
                                    << "ada.example.com" << false << address;
        // The error has to appear while busy stays true, because the first request has not ended.
        QTest::newRow("no at-sign, a request in flight") << "send"
                                                         << "ada.example.com" << true << address;
        QTest::newRow("three digits") << "verify"
                                      << "123" << false << code;
        // Only the digits are kept, so this is 123 as well, one short of the four that are
        // accepted.
        QTest::newRow("three digits among letters") << "verify"
                                                    << "1a 2b3" << false << code;
        QTest::newRow("three digits, a verification in flight") << "verify"
                                                                << "123" << true << code;
    }

    // Nothing is sent, and busy stays as it was.
    void validation() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(bool, whileBusy);
        QFETCH(QString, error);
        Flow f;
        // Verification needs a code that was mailed first.
        if (kind == QLatin1String("verify"))
            f.toCodePhase();
        // Started while the address and the code are still the valid ones, so that it really goes
        // out.
        if (whileBusy)
            f.request(kind);
        // Counted after the setup, which has already sent up to two requests: the one for a code
        // and the one in flight.
        const qsizetype sent = f.auth.requests().size() + f.auth.verifies().size();

        if (kind == QLatin1String("send"))
            f.login->setEmail(typed);
        else
            f.login->setCode(typed);
        f.request(kind);
        QCOMPARE(f.auth.requests().size() + f.auth.verifies().size(), sent);
        QCOMPARE(f.error, error);
        QCOMPARE(f.busy, whileBusy);
        // The error may be set and busy left alone, but both still have to be notified correctly.
        QVERIFY(f.state() != QLatin1String("not notified"));
    }

    // The second row marks how little is asked of an address: one at-sign is enough.
    void codeRequested_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("address trimmed, case kept") << " Ada@Example.com "
                                                    << "Ada@Example.com";
        QTest::newRow("the at-sign alone") << "@"
                                           << "@";
    }

    // What goes to the service and what phase 2 says; the message of an
    // earlier attempt goes when the next one starts.
    void codeRequested() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        Flow f;
        // An empty address is tried first so that there is an error to clear. The state "email
        // busy" further down has no error text, which shows that the next attempt removed it.
        f.login->setEmail(QString());
        f.login->sendCode();
        QVERIFY(!f.error.isEmpty());
        f.login->setEmail(typed);
        f.login->sendCode();
        // Exactly one entry, so the attempt with the empty address sent nothing.
        QCOMPARE(f.auth.requests(), QStringList{sent});
        QCOMPARE(f.state(), QStringLiteral("email busy"));
        f.auth.finishRequest(0, true);
        QCOMPARE(f.state(), QStringLiteral("code idle"));
        QCOMPARE(f.mailed, 1);
        // Names the address as it was sent, without the blanks that were typed around it.
        QCOMPARE(f.login->intro(), QStringLiteral("Vi mejlade en kod till %1. Skriv in den här.").arg(sent));
    }

    // Four and ten digits are the shortest and the longest code. Three are refused by validation,
    // and codeInput shows that more than ten are cut.
    void verificationSent_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("four digits, address trimmed") << " ada@example.com "
                                                      << "1234" << QStringList{"ada@example.com", "1234"};
        QTest::newRow("ten digits") << "ada@example.com"
                                    << "1234567890" << QStringList{"ada@example.com", "1234567890"};
    }

    void verificationSent() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QStringList, sent);
        Flow f;
        // Set before toCodePhase(), which sends the code request for this address.
        f.login->setEmail(email);
        f.toCodePhase();
        // Too short, so it leaves an error that the valid attempt below has to clear.
        f.login->setCode(QStringLiteral("12"));
        f.login->verifyCode();
        QVERIFY(!f.error.isEmpty());
        f.login->setCode(code);
        f.login->verifyCode();
        // One verification, made of the address and the code. Wrapping the pair in a QVariant
        // keeps it a single entry instead of two.
        QCOMPARE(f.auth.verifies(), QVariantList{QVariant(sent)});
        QCOMPARE(f.state(), QStringLiteral("code busy"));
    }

    // Anything but a digit is dropped, and at most the first ten digits are kept.
    void codeInput_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "482913"
                                << "482913";
        QTest::newRow("letters, blanks and signs dropped") << "12a 3-4"
                                                           << "1234";
        QTest::newRow("cut to ten") << "123456789012"
                                    << "1234567890";
        // Nothing is kept, so the code is as empty as before, and yet the signal has to come.
        QTest::newRow("letters only") << "abc"
                                      << "";
    }

    // The field is told to show what is kept, even when that did not change.
    void codeInput() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        LoginController login;
        QSignalSpy changed(&login, &LoginController::codeChanged);
        login.setCode(typed);
        QCOMPARE(login.code(), kept);
        // Exactly one signal per call, whether or not the text was altered.
        QCOMPARE(changed.size(), 1);
    }

    // The rows cover both orders of arrival for the mixed outcomes. In each of them busy stays on
    // after the first outcome, because the other request is still open.
    void overlapping_data() {
        QTest::addColumn<QString>("kind");
        // "index ok|fails" for each outcome, in the order they arrive.
        QTest::addColumn<QStringList>("arrivals");
        // The state after each arrival.
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("mailed");
        QTest::addColumn<int>("signedIn");
        // A failed code request shows the service's reason after this introduction. A refused
        // verification, below, shows one fixed text whatever the reason was.
        const QString sendFailed = QStringLiteral(": Kunde inte skicka kod: ") + kRefused;
        const QString refused = QStringLiteral(": Felaktig eller utgången kod");

        // The first success opens the code phase. The failure that comes later adds no error,
        // since a code has already been mailed.
        QTest::newRow("send: mailed, then the other fails")
            << "send" << QStringList{"0 ok", "1 fails"} << QStringList{"code busy", "code idle"} << 1 << 0;
        QTest::newRow("send: the later one mailed, then the earlier fails")
            << "send" << QStringList{"1 ok", "0 fails"} << QStringList{"code busy", "code idle"} << 1 << 0;
        // Here the failure comes first and is shown while the other request runs. The success then
        // clears it.
        QTest::newRow("send: fails, then the other mailed")
            << "send" << QStringList{"0 fails", "1 ok"} << QStringList{"email busy" + sendFailed, "code idle"} << 1
            << 0;
        QTest::newRow("send: the later one fails, then the earlier mailed")
            << "send" << QStringList{"1 fails", "0 ok"} << QStringList{"email busy" + sendFailed, "code idle"} << 1
            << 0;
        // The second success changes only busy. codeMailed is not sent again, so the count stays
        // at 1.
        QTest::newRow("send: both mailed")
            << "send" << QStringList{"0 ok", "1 ok"} << QStringList{"code busy", "code idle"} << 1 << 0;
        // The error stays, and busy ends with the last outcome.
        QTest::newRow("send: both fail") << "send" << QStringList{"0 fails", "1 fails"}
                                         << QStringList{"email busy" + sendFailed, "email idle" + sendFailed} << 0 << 0;

        // Busy stays on after a sign-in, even when both requests have ended, and the late refusal
        // leaves no error behind.
        QTest::newRow("verify: signed in, then the other refused")
            << "verify" << QStringList{"0 ok", "1 fails"} << QStringList{"signed in busy", "signed in busy"} << 0 << 1;
        QTest::newRow("verify: the later one signed in, then the earlier refused")
            << "verify" << QStringList{"1 ok", "0 fails"} << QStringList{"signed in busy", "signed in busy"} << 0 << 1;
        QTest::newRow("verify: refused, then the other signed in")
            << "verify" << QStringList{"0 fails", "1 ok"} << QStringList{"code busy" + refused, "signed in busy"} << 0
            << 1;
        QTest::newRow("verify: the later one refused, then the earlier signed in")
            << "verify" << QStringList{"1 fails", "0 ok"} << QStringList{"code busy" + refused, "signed in busy"} << 0
            << 1;
        // signedIn comes once, although both verifications succeeded.
        QTest::newRow("verify: both signed in")
            << "verify" << QStringList{"0 ok", "1 ok"} << QStringList{"signed in busy", "signed in busy"} << 0 << 1;
        QTest::newRow("verify: both refused") << "verify" << QStringList{"0 fails", "1 fails"}
                                              << QStringList{"code busy" + refused, "code idle" + refused} << 0 << 0;
    }

    // Enter pressed twice: two requests in flight, outcomes in any order.
    void overlapping() {
        QFETCH(QString, kind);
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, states);
        QFETCH(int, mailed);
        QFETCH(int, signedIn);
        Flow f;
        if (kind == QLatin1String("verify"))
            f.toCodePhase();
        // For the verify rows toCodePhase() has already caused one mail, which must not be counted
        // here.
        const int mailedBefore = f.mailed;
        // Both are started before either ends, so a running request does not block the next.
        f.request(kind);
        f.request(kind);
        QCOMPARE(f.state(), kind == QLatin1String("send") ? QStringLiteral("email busy") : QStringLiteral("code busy"));

        QStringList seen;
        for (const QString &arrival : arrivals) {
            const QStringList words = arrival.split(u' ');
            // "1 fails" becomes index 1 with a failed outcome.
            f.finish(kind, words.at(0).toInt(), words.at(1) == QLatin1String("ok"));
            seen.append(f.state());
        }
        // The whole series is compared at once, which covers the state between the two outcomes as
        // well as the final one.
        QCOMPARE(seen, states);
        QCOMPARE(f.mailed - mailedBefore, mailed);
        QCOMPARE(f.signedIn, signedIn);
    }

    // The outcome arrives after the user has left. Closing and destroying the screen discard it,
    // while changing the address still lets a successful sign-in through.
    void outcomeAfterLeaving_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        // "close" (back), "destroy" (the screen is gone) or "change email".
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("signedIn");
        QTest::newRow("mailed after closing") << "send" << true << "close"
                                              << "email idle" << 0;
        QTest::newRow("code request failed after closing") << "send" << false << "close"
                                                           << "email idle" << 0;
        // Closing ends busy but keeps the code phase, and the late success is not reported.
        QTest::newRow("signed in after closing") << "verify" << true << "close"
                                                 << "code idle" << 0;
        QTest::newRow("refused after closing") << "verify" << false << "close"
                                               << "code idle" << 0;
        // Without a controller there is no state to compare. What remains to check is that the
        // late outcome raises no signal.
        QTest::newRow("mailed after the screen is gone") << "send" << true << "destroy"
                                                         << "" << 0;
        QTest::newRow("code request failed after the screen is gone") << "send" << false << "destroy"
                                                                      << "" << 0;
        QTest::newRow("signed in after the screen is gone") << "verify" << true << "destroy"
                                                            << "" << 0;
        QTest::newRow("refused after the screen is gone") << "verify" << false << "destroy"
                                                          << "" << 0;
        // The session exists: the screen has nothing left to do.
        QTest::newRow("signed in after Ändra email") << "verify" << true << "change email"
                                                     << "signed in busy" << 1;
        // The refusal concerns the code that was given up, so it must not show as an error in the
        // e-mail phase.
        QTest::newRow("refused after Ändra email") << "verify" << false << "change email"
                                                   << "email idle" << 0;
    }

    void outcomeAfterLeaving() {
        QFETCH(QString, kind);
        QFETCH(bool, ok);
        QFETCH(QString, leave);
        QFETCH(QString, state);
        QFETCH(int, signedIn);
        Flow f;
        if (kind == QLatin1String("verify"))
            f.toCodePhase();
        // Taken before the request, because no row here may count another mail, not even one whose
        // code request succeeds.
        const int mailedBefore = f.mailed;
        f.request(kind);
        if (leave == QLatin1String("close"))
            f.login->close();
        else if (leave == QLatin1String("destroy"))
            f.login.reset();
        else
            f.login->changeEmail();

        f.finish(kind, 0, ok);
        QCOMPARE(f.mailed, mailedBefore);
        QCOMPARE(f.signedIn, signedIn);
        // The pointer is null after "destroy", and state() would read through it.
        if (f.login)
            QCOMPARE(f.state(), state);
    }

    // Back to the e-mail phase with the address kept; a new code can be asked.
    void changeEmail() {
        Flow f;
        f.toCodePhase();
        // Leaves both a partial code and an error, so that changeEmail() has something to clear.
        f.login->setCode(QStringLiteral("12"));
        f.login->verifyCode();
        QCOMPARE(f.state(), QStringLiteral("code idle: Skriv hela koden från mailet"));
        // Attached after the code was typed, so it counts only the signal for the clearing.
        QSignalSpy code(f.login.get(), &LoginController::codeChanged);
        f.login->changeEmail();
        QCOMPARE(f.state(), QStringLiteral("email idle"));
        QCOMPARE(f.login->code(), QString());
        QCOMPARE(code.size(), 1);
        QCOMPARE(f.login->email(), QStringLiteral("ada@example.com"));
        QCOMPARE(f.login->intro(), kEmailIntro);
        f.login->sendCode();
        // The first request came from toCodePhase(). The second shows that the way back leaves the
        // controller ready to send.
        QCOMPARE(f.auth.requests().size(), 2);
    }

    // The application's own service: its failures reach the screen as texts.
    void throughAuthService() {
        // Declared first and so removed last, after the client that was given its path.
        QTemporaryDir dir;
        SupabaseClient client({}, {}, dir.path());
        client.init();
        AuthService auth(client);
        // The service is asked directly first to learn its failure text, so the test does not
        // depend on the exact wording.
        const QString refusedText = failureOf(auth.requestOtp(QStringLiteral("a@b.c")));
        QVERIFY(!refusedText.isEmpty());

        LoginController login;
        // The service is declared before the controller and so outlives it.
        login.setAuth(&auth);
        login.setEmail(QStringLiteral("a@b.c"));
        login.sendCode();
        // Waits with the event loop running, since the failure may arrive after sendCode() has
        // returned.
        QTRY_COMPARE(login.error(), QStringLiteral("Kunde inte skicka kod: ") + refusedText);
        // A failed request has to leave the screen usable: no longer busy and still in the e-mail
        // phase.
        QVERIFY(!login.busy());
        QVERIFY(!login.codeSent());
    }
};

// No window is needed, but the last test waits on an event loop, which this main function makes
// possible.
QTEST_GUILESS_MAIN(TstLoginController)
#include "tst_login_controller.moc"
