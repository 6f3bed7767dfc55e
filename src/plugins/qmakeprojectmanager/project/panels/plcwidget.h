#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QImage>

class PlcScene;
struct pProductFeature_t;

// One module on the rail: its product picture with address, name and channel numbers.
class PlcWidget : public QGraphicsObject
{
    Q_OBJECT
public:
    PlcWidget(PlcScene *scene, pProductFeature_t *record, QGraphicsItem *parent = nullptr);

    // Places this module at x and every module to its right after it.
    void placeFrom(int x);
    int moduleId() const { return m_address; }
    void setModuleId(int address) { m_address = address; }
    pProductFeature_t *record() const { return m_record; }
    bool isCpu() const { return m_isCpu; }
    int pictureWidth() const { return m_image.width(); }
    // The first channel numbers of its first and second channel kinds.
    int firstStart() const { return m_firstStart; }
    int secondStart() const { return m_secondStart; }
    void setStarts(int first, int second)
    {
        m_firstStart = first;
        m_secondStart = second;
    }
    // The lines under the name: "CPU", or a kind's label with its channel range.
    QStringList channelLines() const;
    // The address as the rail shows it: two decimal digits for family 211, else four binary.
    QString addressText() const;
    QFont nameFont() const { return m_nameFont; }

    PlcWidget *leftNeighbour = nullptr;
    PlcWidget *rightNeighbour = nullptr;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void selected(PlcWidget *module);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF m_rect;
    PlcScene *m_scene;
    pProductFeature_t *m_record;
    QImage m_image;
    bool m_isCpu;
    int m_address = 0;
    int m_firstStart = 0;
    int m_secondStart = 0;
    QFont m_nameFont;
};
