#pragma once
// A panel of the main window: the controller of one KVChildView in the panel area. Panel classes
// register a factory under their class name; a saved layout can only create registered classes.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "shell/KVChildView.h"
class QWidget;

class KVChildViewController : public QObject {
    Q_OBJECT

public:
    KVChildViewController();
    ~KVChildViewController() override;

    // The class name a saved layout records.
    virtual QString className() const { return QString::fromLatin1(metaObject()->className()); }

    // The panel's view, made on first use (the contents come from didAwakeFromNib, once).
    KVChildView* view();

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString iconImage() const { return iconImage_; }
    void setIconImage(const QString& name);
    QSize minSize() const { return minSize_; }
    void setMinSize(const QSize& size);
    bool resizeable() const { return resizeable_; }
    void setResizeable(bool resizeable);

    // Asks the main window to raise the panel unless it is already active.
    void becomeActive();
    // Before the panel goes: subscriptions and observers are released here.
    virtual void willClose() {}
    // What the panel keeps in the saved layout beside its frame (empty: nothing), handed back to a
    // panel made from the layout.
    virtual QVariantMap panelState() const { return {}; }
    virtual void restorePanelState(const QVariantMap& state) { (void)state; }

    // Registry of the program's panel classes.
    using Factory = std::function<KVChildViewController*()>;
    static void registerClass(const QString& name, Factory factory);
    // A new panel of the registered class; null for any other name.
    static KVChildViewController* create(const QString& name);

protected:
    // Builds the panel's contents into the view's content widget, once.
    virtual void didAwakeFromNib(QWidget* content) { (void)content; }

private:
    QPointer<KVChildView> view_; // the area may delete it first, with the window
    QString title_;
    QString iconImage_;
    QSize minSize_;
    bool resizeable_ = true;
};

// Registers a panel class at start: static const KVPanelRegistration r("KVFooWindowController", ...).
struct KVPanelRegistration {
    KVPanelRegistration(const QString& name, KVChildViewController::Factory factory) {
        KVChildViewController::registerClass(name, std::move(factory));
    }
};
