#pragma once
// A panel's view: a title line with the close button in its top-left corner, the icon and the
// centred title, and the content below. Its border bands and title line take the drags that move
// and resize it (KVParentView does the arithmetic).

#include <QSize>
#include <QWidget>

class KVChildView;
class QLabel;
class QToolButton;

class KVChildViewDelegate {
public:
    virtual ~KVChildViewDelegate() = default;
    virtual void childViewDidBecomeActive(KVChildView* view) = 0;
    virtual void childViewShouldClose(KVChildView* view) = 0;
};

class KVChildView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTitleHeight = 24;
    static constexpr int kBorder = 5; // the resize bands

    explicit KVChildView(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QLabel* titleLabel = nullptr;
    QLabel* iconImageView = nullptr;
    QToolButton* closeButton = nullptr;

    bool isActive() const { return active_; }
    void setActive(bool active);
    int zOrder() const { return zOrder_; }
    void setZOrder(int z) { zOrder_ = z; }
    bool resizeable() const { return resizeable_; }
    void setResizeable(bool r) { resizeable_ = r; }
    QSize minSize() const { return minSize_; }
    void setMinSize(const QSize& s) { minSize_ = s; }
    KVChildViewDelegate* delegate() const { return delegate_; }
    void setDelegate(KVChildViewDelegate* d) { delegate_ = d; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_ = nullptr;
    bool active_ = false;
    int zOrder_ = 0;
    bool resizeable_ = true;
    QSize minSize_;
    KVChildViewDelegate* delegate_ = nullptr;
};
