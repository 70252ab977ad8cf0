// SPDX-License-Identifier: Apache-2.0

#include "app_services.h"
#include "map_list_model.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestMapListModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    AppServices m_services;
    AppState *m_state = nullptr;

    QStringList shownIds(const MapListModel &model) {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.data(model.index(i), MapListModel::IdRole).toString());
        return out;
    }

    QStringList stateIds() {
        QStringList out;
        for (const MapPtr &m : m_state->maps())
            out.append(m->id);
        return out;
    }

private slots:
    void init() {
        // No backend configured: nobody is ever signed in.
        const QString dir = m_tmp.path() + "/" + QString::number(QRandomGenerator::global()->generate());
        await(AppServices::start(m_services, {.dataDir = dir, .backendUrl = {}, .backendKey = {}}));
        m_state = m_services.state.get();
    }

    void cleanup() {
        m_state = nullptr;
        m_services.shutdown();
    }

    void followsTheStateThroughEveryKindOfChange() {
        MapListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setState(m_state);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        QList<MapPtr> maps;
        for (int i = 0; i < 12; ++i) {
            MapPtr m = Corvala::empty(QStringLiteral("m%1").arg(i));
            m->tags = {i % 2 ? QStringLiteral("udda") : QStringLiteral("jämn")};
            maps.append(m);
            await(m_state->save(m));
        }
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());

        // A save moves one map to the top: a move, not a reset.
        resets.clear();
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        await(m_state->save(maps[3]));
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
        QCOMPARE(resets.count(), 0);
        QVERIFY(moves.count() >= 1);

        // Trashing and deleting remove rows; a random mix stays in step.
        QRandomGenerator rng(7);
        for (int round = 0; round < 40; ++round) {
            const MapPtr m = maps[rng.bounded(int(maps.size()))];
            switch (rng.bounded(4)) {
            case 0: await(m_state->save(m)); break;
            case 1: await(m_state->sendToTrash(m->id)); break;
            case 2: await(m_state->restoreFromTrash(m->id)); break;
            case 3: {
                MapPtr fresh = Corvala::empty(QStringLiteral("ny"));
                maps.append(fresh);
                await(m_state->save(fresh));
                break;
            }
            }
            drainEvents();
            QCOMPARE(shownIds(model), stateIds());
        }

        // Narrowing to a tag and switching to the trash change most rows.
        m_state->setFilterTag(QStringLiteral("udda"));
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
        m_state->showTrash();
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
        QCOMPARE(model.count(), m_state->trashCount());
    }

    void rolesDescribeTheMap() {
        MapListModel model;
        model.setState(m_state);
        MapPtr m = Corvala::empty(QStringLiteral("Resa"));
        m->nodes = {MapNode{"a", "", 0, 0, 140, 64}, MapNode{"b", "", 1, 1, 140, 64}};
        m->edges = {MapEdge{"a", "b"}, MapEdge{"a", "gone"}};
        m->tags = {"x", "y"};
        await(m_state->save(m));
        drainEvents();
        const QModelIndex i = model.index(0);
        QCOMPARE(i.data(MapListModel::TitleRole).toString(), QStringLiteral("Resa"));
        QCOMPARE(i.data(MapListModel::NodeCountRole).toInt(), 2);
        QCOMPARE(i.data(MapListModel::EdgeCountRole).toInt(), 2); // a dangling link still counts
        QCOMPARE(i.data(MapListModel::TagsRole).toStringList(), QStringList({"x", "y"}));
        QVERIFY(i.data(MapListModel::DateTextRole).toString().startsWith("idag "));
        QVERIFY(i.data(MapListModel::MapRole).value<MapRef>().map == m);
    }
};

QTEST_GUILESS_MAIN(TestMapListModel)
#include "tst_map_list_model.moc"
