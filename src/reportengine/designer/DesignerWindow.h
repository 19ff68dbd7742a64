#pragma once

#include "reportengine/Frontend.h"
#include "reportengine/designer/PageItems.h"
#include "reportengine/designer/ProjectEditor.h"

#include <QDialog>

class QAction;
class QGraphicsView;
class QLabel;
class QMenu;
class QStackedWidget;
class QTreeWidget;

namespace reportengine::designer {

class PageScene;
class PagePreview;
class PropertyPanel;

/// The report designer: one project's page with its bands, items and columns, the list of
/// variables and fields the report offers (with their current values; drag one onto the
/// page), a property panel, and a live preview through the engine's own layout. Titled
/// "Report-Designer – <file name>". Saves into the working directory; "Zurück zum
/// Standard" removes that file so that the built-in default prints again.
///
/// Keys: Ctrl+Z/Ctrl+Y undo/redo, Ctrl+X/C/V cut/copy/paste, Del deletes, Ctrl+A selects
/// everything, arrows move the selection by 1 mm, Shift+arrows by 0.1 mm, Ctrl+arrows
/// resize it by 1 mm, Ctrl+Shift+arrows by 0.1 mm, Ctrl+S saves, F5 switches the preview
/// on and off, Ctrl++/Ctrl+-/Ctrl+0 zoom.
class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    explicit DesignerWindow(const DesignerRequest& request, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    ProjectEditor& editor() { return *editor_; }
    PageScene& scene() { return *scene_; }
    QGraphicsView* view() const { return view_; }
    PropertyPanel* panel() const { return panel_; }
    QTreeWidget* nameList() const { return names_; }
    PagePreview* preview() const { return preview_; }
    QLabel* statusLabel() const { return status_; }
    /// The menu action of that caption without "&" ("Speichern", "Spalte einfügen"), or
    /// nullptr.
    QAction* action(const QString& caption) const;

    /// Writes the project into the working directory; false (and the user told why) when
    /// it was not written.
    bool save();
    /// After a question: drops the user's file and shows the built-in default again.
    void resetToDefault();
    /// Unsaved changes: "Änderungen am Report speichern?"; false when the window must stay.
    bool maybeSave();

    // Edits on the selection, as the menu offers them.
    void insertItem(Item::Kind kind);
    void insertPicture();
    void insertColumn();
    void insertName(const QString& name, bool field, std::optional<QPointF> at = std::nullopt);
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    void selectAll();
    void nudge(Hmm dx, Hmm dy, bool resize);
    /// A zoom of the user's choice: kept when the window changes its size.
    void setZoom(double factor);
    double zoom() const { return zoom_; }
    void setPreviewShown(bool shown);

    /// The page's full width in the view, kept so while the view changes its size (until
    /// the user zooms).
    void fitPageWidth();

    /// Esc, the window's close button and "Schließen": asks about unsaved changes first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyZoom(double factor);
    void buildMenus();
    QAction* addAction(QMenu* menu, const QString& caption, const QKeySequence& key,
                       const std::function<void()>& slot);
    void fillNames();
    void loadStart();
    void updateFocus();
    void updateTitle();
    QByteArray readSaveFile(bool* exists) const;

    DesignerRequest request_;
    DesignValues values_;
    ProjectEditor* editor_ = nullptr;
    PageScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    PagePreview* preview_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    PropertyPanel* panel_ = nullptr;
    QTreeWidget* names_ = nullptr;
    QLabel* status_ = nullptr;
    QList<QAction*> actions_;
    QList<QPair<BandId, QAction*>> bandActions_;
    QAction* previewAction_ = nullptr;
    QAction* snapAction_ = nullptr;
    QByteArray diskBytes_; // the save file as it was when read or last written
    bool diskExisted_ = false;
    double zoom_ = 1.0;
    bool fitWidth_ = true; // the page's width follows the view's
    bool shownOnce_ = false;
};

} // namespace reportengine::designer
