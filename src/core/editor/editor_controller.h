// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "editor/node_list_model.h"
#include "models/corvala.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <qcoro/qcorotask.h>

#include "app_state.h"

// The editing of one map: the selection, link mode and the delayed save.
// It works on the very map object the application state lists, changes it in
// place and hands it back to the state's save. Node ids are compared with the
// first node of that id; an operation that needs a selection does nothing
// without one.
class EditorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString mapId READ mapId WRITE open NOTIFY mapChanged)
    Q_PROPERTY(bool hasMap READ hasMap NOTIFY mapChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY tagsChanged)
    // The one selected node, or "" when none or several are selected.
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(QString linkFrom READ linkFrom NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool linking READ linking NOTIFY selectionChanged)
    // The node the keyboard has chosen for the link being drawn; "" when none.
    Q_PROPERTY(QString linkTarget READ linkTarget NOTIFY selectionChanged)
    // The selected link: its row in the map's links, -1 when none. A link
    // and nodes are never selected together.
    Q_PROPERTY(int selectedLink READ selectedLink NOTIFY selectionChanged)
    Q_PROPERTY(QString linkLabel READ linkLabel NOTIFY selectedLinkChanged)
    Q_PROPERTY(bool linkArrowFrom READ linkArrowFrom NOTIFY selectedLinkChanged)
    Q_PROPERTY(bool linkArrowTo READ linkArrowTo NOTIFY selectedLinkChanged)
    Q_PROPERTY(QString linkColor READ linkColor NOTIFY selectedLinkChanged)
    // The colour all selected nodes share, "" for the plain look or when they differ.
    Q_PROPERTY(QString selectionColor READ selectionColor NOTIFY selectedLinkChanged)
    Q_PROPERTY(NodeListModel *nodes READ nodes CONSTANT)
    Q_PROPERTY(int saveDelay READ saveDelay WRITE setSaveDelay NOTIFY saveDelayChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    // Find in the map: the nodes whose text holds `findText`, in map order,
    // and which of them was gone to last (-1: none yet).
    Q_PROPERTY(QString findText READ findText WRITE setFindText NOTIFY findChanged)
    Q_PROPERTY(QStringList findMatches READ findMatches NOTIFY findChanged)
    Q_PROPERTY(int findIndex READ findIndex NOTIFY findChanged)
    // Nodes holding this device's text where another device's took the node
    // itself; marked until edited or deleted.
    Q_PROPERTY(QStringList conflictCopies READ conflictCopies NOTIFY conflictsChanged)

public:
    // A step of the arrow keys.
    enum class Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    static constexpr int kSaveDelayMs = 400;
    static constexpr double kSpreadX = 200, kSpreadY = 160;
    // Points drawn on that ellipse for a new node before it settles for one
    // where its box lies over another.
    static constexpr int kPlacementTries = 12;

    explicit EditorController(QObject *parent = nullptr);
    ~EditorController() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QString mapId() const { return m_mapId; }
    // Finds the map among active and trashed maps; false when there is none.
    bool open(const QString &mapId);
    bool hasMap() const { return bool(m_map); }
    MapPtr map() const { return m_map; }
    QString title() const { return m_map ? m_map->title : QString(); }
    QStringList tags() const { return m_map ? m_map->tags : QStringList(); }
    QString selectedId() const { return m_selection.size() == 1 ? m_selection.first() : QString(); }
    QStringList selectedIds() const { return m_selection; }
    int selectionCount() const { return int(m_selection.size()); }
    bool isSelected(const QString &id) const { return m_selection.contains(id); }
    QString linkFrom() const { return m_linkFrom.value_or(QString()); }
    bool hasSelection() const { return !m_selection.isEmpty(); }
    bool linking() const { return m_linkFrom.has_value(); }
    QString linkTarget() const { return m_linkTarget; }
    int selectedLink() const { return m_link; }
    QString linkLabel() const { return m_link >= 0 ? m_map->edges[m_link].label : QString(); }
    bool linkArrowFrom() const { return m_link >= 0 && m_map->edges[m_link].arrowAtFrom(); }
    bool linkArrowTo() const { return m_link >= 0 && m_map->edges[m_link].arrowAtTo(); }
    QString linkColor() const { return m_link >= 0 ? m_map->edges[m_link].color : QString(); }
    QString selectionColor() const;
    NodeListModel *nodes() { return &m_nodes; }
    // The row of node `id` (its first, as links take it), or -1, from a
    // lookup kept between changes of the node list: no pass over the map.
    int rowOf(const QString &id) const { return indexOf(id); }
    int saveDelay() const { return m_saveTimer.interval(); }
    void setSaveDelay(int ms);
    const QTimer &saveTimer() const { return m_saveTimer; }
    // Saves started and not yet finished.
    int pendingSaves() const { return m_pendingSaves; }

    // The canvas's callbacks.
    Q_INVOKABLE void tapNode(const QString &id);
    Q_INVOKABLE void tapCanvas();
    // Shift- or Ctrl-click: the node joins the selection or leaves it.
    Q_INVOKABLE void toggleNode(const QString &id);
    Q_INVOKABLE void selectAll();
    // The keyboard's walk through the nodes in the map's order (Tab, and
    // Shift+Tab backwards): selects the node after the selected ones (or
    // before them), the first (or last) when none is selected. Past the end
    // the selection is cleared and false returned, so that the keys can
    // leave the canvas. A repeated id is the node it names: its first.
    Q_INVOKABLE bool selectNextNode(bool forward = true);
    // Every node whose box the rectangle (map units) touches.
    Q_INVOKABLE void selectInRect(const QRectF &rect);
    // A drag of a selected node moves every selected node with it.
    Q_INVOKABLE void moveNode(const QString &id, double dx, double dy);
    Q_INVOKABLE void resizeNode(const QString &id, double dw, double dh);
    Q_INVOKABLE void setNodeText(const QString &id, const QString &text);

    // Links. A click this close to a drawn link's curve (map units) takes
    // it; of several, the nearest, and of those the one drawn last. -1 when none.
    Q_INVOKABLE int linkAt(const QPointF &point, double tolerance) const;
    Q_INVOKABLE void selectLink(int row);
    Q_INVOKABLE int linkCount() const { return m_map ? int(m_map->edges.size()) : 0; }
    // The keyboard's walk through the links of the selected node (or of the
    // node the walk started from while one of its links is selected), in
    // the map's order round the end; false when it has none.
    Q_INVOKABLE bool selectNextLink(bool forward = true);
    // The middle of the selected link's curve (map units), where its label is.
    Q_INVOKABLE QPointF linkMiddle(int row) const;
    Q_INVOKABLE void deleteSelectedLink();
    // One line: line breaks become spaces, and blank is no label.
    Q_INVOKABLE void setLinkLabel(const QString &label);
    Q_INVOKABLE void setLinkEnds(bool arrowFrom, bool arrowTo);
    Q_INVOKABLE void setLinkColor(const QString &color);
    // Gives every selected node this colour ("" for the plain look), as one step.
    Q_INVOKABLE void setSelectedColor(const QString &color);
    static constexpr qsizetype kMaxLabelChars = 500;

    Q_INVOKABLE void addNode();
    QPointF suggestNewPos() const;
    Q_INVOKABLE void deleteSelected();

    // The clipboard's two forms of the selected nodes and the links among
    // them: JSON Canvas text, and their texts one paragraph each.
    Q_INVOKABLE QString selectionAsJsonCanvas() const;
    Q_INVOKABLE QString selectionAsText() const;
    // Inserts a JSON Canvas's nodes with new ids, keeping their layout,
    // centred on `centre` or, where that would lie over nodes, beside them,
    // and selects them; false when `text` is none.
    Q_INVOKABLE bool pasteJsonCanvas(const QString &text, const QPointF &centre);
    // One node per paragraph (blank-line separated), stacked about `centre`
    // or beside the nodes there.
    Q_INVOKABLE bool pasteText(const QString &text, const QPointF &centre);
    static constexpr int kMaxPastedNodes = 500;
    static constexpr double kPasteGap = 24;
    // Copies of the selected nodes and their links, 24 units right and down
    // (further while a copy would lie exactly on a node).
    Q_INVOKABLE void duplicateSelected();
    // The box around the selected nodes (or all, when `all`), map units; empty when none.
    Q_INVOKABLE QRectF boundsOf(bool all) const;
    Q_INVOKABLE void toggleLinkMode();
    void completeLink(const QString &id);
    // A link drawn with the keyboard: while linking, the target is chosen
    // among the other nodes (a repeated id is its first node), walking them
    // in the map's order round the end from the target or, before there is
    // one, from the source; or the nearest in a direction (nodeToward) from
    // the target or the source. False when nothing was chosen.
    Q_INVOKABLE bool chooseLinkTarget(bool forward = true);
    Q_INVOKABLE bool chooseLinkTargetToward(EditorController::Direction direction);
    // Links the source to the chosen target, as a tap on it would; false without one.
    Q_INVOKABLE bool linkToTarget();
    // Of the `candidates` (rows of `nodes`), the one whose centre a step from
    // `from` in `direction` reaches: only centres beyond `from` that way
    // count, and of those the nearest, where the distance off the straight
    // line counts twice the distance along it; the earlier row on a tie.
    // -1 when none lies that way.
    static int nodeToward(const QList<MapNode> &nodes, const QList<int> &candidates, QPointF from,
                          Direction direction);
    // The first node of `id`'s text ("" when there is none).
    Q_INVOKABLE QString nodeText(const QString &id) const;
    // The box around the first nodes of these ids, map units; empty when none.
    Q_INVOKABLE QRectF boundsOfNodes(const QStringList &ids) const;

    void scheduleSave();
    void flushSave();
    // Leaving the editor: the pending save, or a save of the untouched map, now.
    Q_INVOKABLE void leave();

    // The tags sheet's result replaces the map's tags.
    Q_INVOKABLE void setTags(const QStringList &tags);
    // The working list with `text` added as a tag (trimmed, lower case), or
    // null when nothing is to be added (blank, or already in the list).
    Q_INVOKABLE static QVariant withTagAdded(const QStringList &list, const QString &text);
    // A blank result changes nothing; false then.
    Q_INVOKABLE bool rename(const QString &text);

    // Why the map cannot become a template now, or empty when it can.
    Q_INVOKABLE QString templateBlocker() const;
    // The template's name: the field's trimmed text, or the map's title.
    Q_INVOKABLE QString templateName(const QString &field) const;
    // Saves a copy of the map as a user template; `message` follows on success.
    Q_INVOKABLE void saveAsTemplate(const QString &name, const QString &description);
    QCoro::Task<> saveAsTemplateTask(QString name, QString description);

    // Undo and redo of every change made here, back to the map as it was
    // opened. Each undo or redo is saved like an edit.
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // The history keeps at most this many steps, or this much memory.
    static constexpr qsizetype kMaxUndoSteps = 1000;
    static constexpr qsizetype kMaxUndoBytes = 64 * 1024 * 1024;
    // Steps kept for undo and for redo (tests).
    int undoCount() const { return int(m_undo.size()); }
    qsizetype historyBytes() const { return m_historyBytes; }
    int redoCount() const { return int(m_redo.size()); }
    // Consecutive moves or resizes of one node, and consecutive text changes
    // of one node, make one step until a break: another kind of change, a
    // change of selection, or one of these calls, which the canvas makes when
    // a drag ends and the text field loses its focus. beginGesture() breaks
    // too, so a new drag never continues the previous one.
    Q_INVOKABLE void beginGesture() { closeStep(); }
    Q_INVOKABLE void endGesture() { closeStep(); }
    Q_INVOKABLE void endTextRun() { closeStep(); }
    // Moves the selected nodes by (dx, dy) as a step of its own (keyboard).
    Q_INVOKABLE void nudgeSelected(double dx, double dy);

    QString findText() const { return m_findText; }
    void setFindText(const QString &text);
    const QStringList &findMatches() const { return m_findMatches; }
    const QStringList &conflictCopies() const { return m_conflicts; }
    int findIndex() const { return m_findIndex; }
    // Selects the next (or previous) match, round the end; its id, or "".
    Q_INVOKABLE QString findNext();
    Q_INVOKABLE QString findPrevious();

    // A number in [0, 1) for the angle of a new node; tests fix it.
    std::function<double()> randomFraction;

signals:
    void stateChanged();
    void mapChanged();
    void titleChanged();
    void tagsChanged();
    void selectionChanged();
    void saveDelayChanged();
    void historyChanged();
    void findChanged();
    void conflictsChanged();
    void selectedLinkChanged();
    // Nodes were added, removed, moved or resized, or a link was added: the
    // link layer draws again from the map.
    void linksChanged();
    // A save was started (tests count them).
    void saveStarted();
    // A transient message for the window.
    void message(const QString &text);
    // Why a command changed nothing, for the window's message line.
    void notice(const QString &text);

private:
    // One undoable change. Nodes are named by their row, which is exact
    // because every change of the map while the editor is open passes here
    // and steps are undone in the reverse order; ids may repeat in a map.
    struct Step {
        // A Group is several steps undone and redone as one.
        // Unlink removes `edges`; LinkLook changes edge `row` from `edge` to
        // `edgeAfter`; Color changes a node's colour; Merge replaces the map's
        // content with another device's change merged in.
        enum class Kind {
            AddNode,
            DeleteNode,
            Move,
            Resize,
            Text,
            Link,
            Tags,
            Title,
            Group,
            Unlink,
            LinkLook,
            Color,
            Merge
        };
        explicit Step(Kind kind, int row = -1, MapNode node = {}) : kind(kind), row(row), node(std::move(node)) {}
        Kind kind;
        int row = -1;
        // AddNode, DeleteNode: the node. Move, Resize, Text: before and after.
        MapNode node;
        MapNode after;
        // Links added (AddNode, Link) or removed (DeleteNode), with their rows,
        // in ascending order.
        QList<QPair<int, MapEdge>> edges;
        MapEdge edge, edgeAfter;
        // The link selected before the change (Unlink, LinkLook).
        int linkBefore = -1;
        QStringList tagsBefore, tagsAfter;
        QString titleBefore, titleAfter;
        // The selection before the change, given back when it is undone;
        // a Group's selection after it, given back when it is redone.
        QStringList selectionBefore;
        QStringList selectionAfter;
        QList<Step> parts;
        // Merge: the whole map before and after another device's change.
        std::shared_ptr<const std::pair<Corvala, Corvala>> maps;

        // About what it holds in memory.
        qsizetype bytes() const;
    };

    // Records a change just made; merges it into the open step when it
    // continues it.
    void record(Step step);
    void closeStep() { m_stepOpen = false; }
    // Parts of a group leave the selection and the signals to the group.
    void apply(const Step &step, bool forward, bool part = false);
    // Removes row `i` and its links, as a step.
    Step removeRow(int i);
    // Appends nodes (new ids) and the links among them by index, as one
    // step that selects them; `besideOthers` moves them together off the
    // nodes there.
    // A link among new nodes by their index, with the look it takes.
    struct NewLink {
        int from, to;
        MapEdge look;
    };
    void insertNodes(QList<MapNode> nodes, const QList<NewLink> &links, bool besideOthers = true);
    // A link made here, with a fresh id.
    MapEdge newLink(const QString &from, const QString &to, const MapEdge &look = {}) const;
    void changeLink(const MapEdge &after);
    // The selected nodes' first rows, ascending.
    QList<int> selectedRows() const;
    void clearHistory();
    // Drops a selection or link source whose node is gone.
    void dropVanishedSelection();
    enum class Field { Geometry, Text, Color };
    void changeNode(int row, const MapNode &value, Field field);
    // Another device's change of the open map, merged into the editor's own
    // object as one undoable step.
    void takeServerChange(const Corvala &before, const MapPtr &after);
    // The map's content made `next`, row by row where the rows stay.
    void replaceContent(const Corvala &next);

    int indexOf(const QString &id) const;
    // Keeps indexOf's rows after a change of the node list.
    void rowsChanged(int first, bool appended);
    QCoro::Task<> reportFailure(QCoro::Task<> task);
    // Selecting nodes, or none, clears the selected link.
    void setSelection(QStringList selected, std::optional<QString> linkFrom, int link = -1);
    void setLinkTarget(const QString &id);
    // The rows a link from the source may go to.
    QList<int> linkCandidates() const;
    void updateMatches();
    void updateConflicts();
    QString goToMatch(int step);

    QPointer<AppState> m_state;
    QString m_mapId;
    MapPtr m_map;
    QStringList m_selection;
    std::optional<QString> m_linkFrom;
    QString m_linkTarget;
    int m_link = -1;
    // The node whose links the keyboard walks.
    QString m_linkWalk;
    QTimer m_saveTimer;
    NodeListModel m_nodes;
    bool m_left = false;
    int m_pendingSaves = 0;
    QList<Step> m_undo;
    QList<Step> m_redo;
    qsizetype m_historyBytes = 0; // of both lists
    // indexOf's first row of each id, for the map and row count it was made for.
    mutable QHash<QString, int> m_rows;
    mutable const Corvala *m_rowsOf = nullptr;
    mutable qsizetype m_rowsCount = 0;
    bool m_stepOpen = false;
    QString m_findText;
    QStringList m_findMatches;
    QStringList m_conflicts;
    int m_findIndex = -1;
};
