// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "home/map_list_model.h"
#include "home/template_list_model.h"
#include "models/map_ref.h"
#include "util/date_time.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class AppState;

// The home screen and its template picker: which view the gallery shows and
// what stands in for an empty one, the tag row, the trash's texts, the cards
// of the picker, and the operations that change maps and templates. The view
// itself (trash or not, the tag filter) is the state's; the search is this
// screen's own. An operation that fails reports its text in `failed`.
class HomeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(MapListModel *maps READ maps CONSTANT)
    Q_PROPERTY(bool showingTrash READ showingTrash NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchTextChanged)
    // What was searched for, as the no-match text quotes it.
    Q_PROPERTY(QString searchNeedle READ searchNeedle NOTIFY searchTextChanged)
    Q_PROPERTY(Placeholder placeholder READ placeholder NOTIFY placeholderChanged)
    // The tags of the row after "Alla"; notified only when they differ.
    Q_PROPERTY(QStringList tags READ tags NOTIFY tagsChanged)
    Q_PROPERTY(bool tagRowShown READ tagRowShown NOTIFY changed)
    // Whether a tag filters the view, and which ("" when none does).
    Q_PROPERTY(bool filtering READ filtering NOTIFY changed)
    Q_PROPERTY(QString filterTag READ filterTag NOTIFY changed)
    Q_PROPERTY(bool trashHeaderShown READ trashHeaderShown NOTIFY changed)
    Q_PROPERTY(QString trashCountText READ trashCountText NOTIFY changed)
    Q_PROPERTY(QString emptyTrashBody READ emptyTrashBody NOTIFY changed)
    Q_PROPERTY(TemplateListModel *builtInTemplates READ builtInTemplates CONSTANT)
    Q_PROPERTY(TemplateListModel *userTemplates READ userTemplates CONSTANT)

public:
    // What the gallery shows in place of cards when it has none.
    enum class Placeholder { None, NoMaps, EmptyTrash, NoSearchMatch };
    Q_ENUM(Placeholder)

    explicit HomeController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    MapListModel *maps() { return &m_maps; }

    bool showingTrash() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool searching() const { return !searchNeedle().isEmpty(); }
    QString searchNeedle() const { return m_searchText.trimmed(); }
    Placeholder placeholder() const { return m_placeholder; }

    QStringList tags() const;
    bool tagRowShown() const;
    bool filtering() const;
    QString filterTag() const;

    bool trashHeaderShown() const;
    QString trashCountText() const;
    QString emptyTrashBody() const;

    TemplateListModel *builtInTemplates() { return &m_builtIns; }
    TemplateListModel *userTemplates() { return &m_mine; }

    // Columns of the map grid for W, the width left for the cells.
    Q_INVOKABLE static int columnsFor(double cellWidth);
    // Columns of the picker's grids for W, their width inside the sheet's margins.
    Q_INVOKABLE static int templateColumnsFor(double width);
    // "1 map i papperskorgen", "7 maps i papperskorgen".
    static QString trashCountText(int count);
    // The body of the emptying question; always the plural "maps".
    static QString emptyTrashBody(int count);
    // A card's date: "idag 09:05" when `time` falls on today's date, else
    // "2024-03-07", as `locale` writes times and dates. The fields are read as
    // the value states them.
    static QString dateText(const DateTime &time, const DateTime &now, const QLocale &locale = QLocale());
    // A user template's card text: its description, else its node count.
    static QString templateDescription(const QString &description, int nodeCount);

    // A tag chip was tapped: the filter moves to it, or goes if it was on it.
    Q_INVOKABLE void tapTag(const QString &tag);
    // "Alla" was tapped.
    Q_INVOKABLE void clearTagFilter();
    // Readies every map for the search: for when it is about to be used.
    Q_INVOKABLE void prepareSearch();

    // Reads both sections of the picker afresh, building new thumbnails.
    Q_INVOKABLE void refreshTemplates();
    // A new, unsaved map from a built-in template or from a user template;
    // an empty reference when there is no such template.
    Q_INVOKABLE MapRef newMapFromTemplate(int index) const;
    Q_INVOKABLE MapRef newMapFromUserTemplate(const QString &id) const;

    // Saves a new map; mapCreated once it is saved.
    Q_INVOKABLE void saveNewMap(const MapRef &map);
    Q_INVOKABLE void sendToTrash(const QString &id);
    Q_INVOKABLE void restoreFromTrash(const QString &id);
    Q_INVOKABLE void deleteForever(const QString &id);
    Q_INVOKABLE void emptyTrash();
    Q_INVOKABLE void deleteTemplate(const QString &id);

signals:
    void stateChanged();
    // Announced with the state's own: the view, the filter, the trash.
    void changed();
    void tagsChanged();
    void searchTextChanged();
    void placeholderChanged();
    void mapCreated(const MapRef &map);
    void failed(const QString &message);

private:
    // Runs an operation to its end, even past this controller's end; onDone
    // only while the controller is still there.
    void run(QCoro::Task<> task, std::function<void(HomeController *)> onDone = {});
    void updatePlaceholder();

    QPointer<AppState> m_state;
    MapListModel m_maps;
    TemplateListModel m_builtIns;
    TemplateListModel m_mine;
    QString m_searchText;
    Placeholder m_placeholder = Placeholder::NoMaps;
};
