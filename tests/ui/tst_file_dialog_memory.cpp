// SPDX-License-Identifier: Apache-2.0

// Where the file dialogs start, per kind of file, and what a typed name means.
#include "core/util/user_files.h"
#include "ui/platform/file_dialog_memory.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Checks which folder FileDialogMemory offers for a kind of file, what it keeps from a chosen URL,
// and which file a typed name resolves to. Two temporary folders stand behind the tests: one
// receives the settings, the other holds the small tree that the URLs point into. The settings are
// redirected once at the start and cleared before each test and data row, so kept folders do not
// leak from one to the next, while the tree is shared and has to be left as it was found.
class TestFileDialogMemory : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_files;

    // An empty `relative` gives the files folder itself, without a trailing slash; resolve()
    // passes it as the current folder.
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(m_files.filePath(relative)); }

private slots:
    void initTestCase() {
        // This has to come before any settings object is made: QSettings::setPath does not affect
        // objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("Bilder/resor")));
    }

    void init() { UserFiles::settings()->clear(); }

    // Before any was kept: pictures for export, documents for import, the
    // home folder when those do not exist.
    void firstFolders() {
        for (const auto &[kind, location] : {std::pair{QStringLiteral("export"), QStandardPaths::PicturesLocation},
                                             std::pair{QStringLiteral("import"), QStandardPaths::DocumentsLocation}}) {
            const QString wanted = QStandardPaths::writableLocation(location);
            // writableLocation() may name a folder that was never created, as on a bare build
            // machine, so the expectation depends on the disk here.
            const QString expected = QFileInfo(wanted).isDir() ? wanted : QDir::homePath();
            QCOMPARE(FileDialogMemory::folder(kind), QUrl::fromLocalFile(expected));
        }
    }

    // Each kind keeps its own folder, from a chosen file or a folder; a
    // folder gone since, or a kind that is no plain word, starts afresh.
    void keptPerKind() {
        // Read while nothing is kept, so the comparison after remembering an export shows that the
        // kinds do not share a folder.
        const QUrl first = FileDialogMemory::folder(QStringLiteral("import"));
        FileDialogMemory::remember(QStringLiteral("export"), url(QStringLiteral("Bilder/resor/karta.png")));
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("export")), url(QStringLiteral("Bilder/resor")));
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("import")), first);
        // An existing folder is kept as it is, whereas the picture above, which was never created,
        // left its parent folder.
        FileDialogMemory::remember(QStringLiteral("import"), url(QStringLiteral("Bilder")));
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("import")), url(QStringLiteral("Bilder")));
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("export")), url(QStringLiteral("Bilder/resor")));

        // A file in a folder that does not exist keeps nothing.
        FileDialogMemory::remember(QStringLiteral("export"), url(QStringLiteral("saknas/karta.png")));
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("export")), url(QStringLiteral("Bilder/resor")));
        // A URL that is not a local file has no folder to keep, so the earlier one stays.
        FileDialogMemory::remember(QStringLiteral("export"), QUrl(QStringLiteral("https://example.org/a.png")));
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("export")), url(QStringLiteral("Bilder/resor")));

        QVERIFY(QDir(m_files.filePath(QStringLiteral("Bilder/resor"))).removeRecursively());
        QCOMPARE(FileDialogMemory::folder(QStringLiteral("export")),
                 QUrl::fromLocalFile(FileDialogMemory::firstFolder(QStringLiteral("export"))));

        // The whole key list is compared, so a key written for this kind under any name would
        // fail. The export key is still expected although its folder is gone: only the lookup
        // passes over it.
        FileDialogMemory::remember(QStringLiteral("../window"), url(QStringLiteral("Bilder")));
        QCOMPARE(UserFiles::settings()->allKeys(),
                 QStringList({QStringLiteral("fileDialogs/export"), QStringLiteral("fileDialogs/import")}));
        // initTestCase() runs only once, so the removed folder is put back for whatever test comes
        // next.
        QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("Bilder/resor")));
    }

    void resolve_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected"); // $F the files folder, ~ home; empty: no file
        QTest::newRow("a name, in the folder") << "karta" << "png" << "$F/karta.png";
        QTest::newRow("a suffix of its own") << "karta.svg" << "png" << "$F/karta.svg";
        QTest::newRow("no suffix wanted") << "karta" << "" << "$F/karta";
        QTest::newRow("spaces round it") << "  karta.png \t" << "png" << "$F/karta.png";
        QTest::newRow("into a subfolder") << "Bilder/karta" << "png" << "$F/Bilder/karta.png";
        QTest::newRow("up and back") << "Bilder/../karta.png" << "png" << "$F/karta.png";
        QTest::newRow("absolute") << "/tmp/ut/karta" << "canvas" << "/tmp/ut/karta.canvas";
        QTest::newRow("from home") << "~/Skrivbord/karta.png" << "png" << "~/Skrivbord/karta.png";
        QTest::newRow("home itself") << "~" << "png" << "~";
        // Only a lone tilde or one followed by a slash means home.
        QTest::newRow("a tilde in a name") << "~karta" << "png" << "$F/~karta.png";
        // This row relies on the folder made in initTestCase(): because it exists, no suffix is
        // added.
        QTest::newRow("an existing folder") << "Bilder" << "png" << "$F/Bilder";
        // No such folder exists, so the slash alone marks it as one; the result has neither slash
        // nor suffix.
        QTest::newRow("a folder, by its slash") << "nytt/" << "png" << "$F/nytt";
        QTest::newRow("blank") << "   " << "png" << "";
    }

    void resolve() {
        QFETCH(QString, typed);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        const QUrl got = FileDialogMemory::resolve(typed, url(QString()), suffix);
        if (expected.isEmpty()) {
            QVERIFY(got.isEmpty());
            return;
        }
        QString path = expected;
        // The folder is filled in before the tilde is looked at: "$F/~karta.png" then starts with
        // a slash and keeps its tilde, while "~/Skrivbord/karta.png" becomes the home path plus
        // "/Skrivbord/karta.png".
        path.replace(QStringLiteral("$F"), QDir::cleanPath(m_files.path()));
        if (path.startsWith(u'~'))
            path = QDir::homePath() + path.mid(1);
        QCOMPARE(got, QUrl::fromLocalFile(path));
    }
};

QTEST_GUILESS_MAIN(TestFileDialogMemory)
#include "tst_file_dialog_memory.moc"
