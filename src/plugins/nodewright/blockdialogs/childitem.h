#pragma once

#include "blockdialogs/dialogformbuilder.h"
#include "blockdialogs/mdialog.h"
#include "scene/baseitem.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class BlockNoManager;
class FormGuiEnableDisable;
class ProjectDataTree;
struct GenericGateData;

namespace Ui {
class GenelDialogForm;
}

// The item of one function block on an FBD diagram: draws the block with its live
// value, opens its parameter dialog, writes values into a running simulation or
// device and switches the block's online reporting.
class ChildItem : public BaseItem
{
    Q_OBJECT
public:
    // A new block of a gate type.
    ChildItem(int gateType, EditorScene *scene);
    // A block read from a diagram or pasted; takes the record.
    ChildItem(BlockLoadData_t *loaded, EditorScene *scene);
    // A block of a project shown outside any scene; takes the record.
    ChildItem(BlockLoadData_t *loaded, ProjectDataTree *tree, BlockNoManager *numbers);
    ~ChildItem() override;

    // Whether the catalogue knows the type: items are made only for such blocks.
    static bool isKnownType(int fbdType);

    int type() const override { return ItemType::Block; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const GenericGateData *gate() const { return m_gate; }
    MDialog *dialog() const { return m_dialog; }
    Ui::GenelDialogForm *form() const { return m_form.get(); }
    DialogFormBuilder *builder() const { return m_builder; }
    FormGuiEnableDisable *fieldEnabler() const { return m_enabler; }
    QStringList inputNames() const { return m_inputNames; }
    QStringList outputNames() const { return m_outputNames; }
    // The tree and numbering of the diagram the block stands in: its scene's, which
    // follow the document (a diagram can leave its project), else those it was given.
    ProjectDataTree *projectTree() const;
    BlockNoManager *blockNumbers() const;

    void allocDialog();
    // Where the live value is drawn: what a new online or simulation value repaints.
    QRectF liveValueRect() const;
    void updateLiveValue() { update(liveValueRect()); }

public slots:
    void updateForm();
    void updateBlockName();
    void enab_disab_gui_input(int input, int source);
    void enab_disab_gui_state(int input, int source);
    void deallocDialog();
    void combo1_area_indexChanged(int index);
    void combo2_area_indexChanged(int index);
    void onSetValue();
    void onEnableOnline(bool on);
    void on_buttonBox_rejected();
    void on_buttonBox_accepted();
    void shown_f();
    void on_d7_clicked(bool checked);

signals:
    void lineLabelEdited();
    void valuesAccepted();

private:
    void lookUpGate(int fbdType);
    void init();
    void enableOnlineViewForNewBlock();
    // Tells the field enabler what each input slot of the record holds now.
    void readInputSources();
    int runState() const;
    // Lists the project fills: string table entries and free local numbers.
    void refillProjectLists();
    // The line description check; false (with the box shown) when it may not be stored.
    bool lineDescriptionAccepted(const QString &text) const;
    // What the line record takes when the block's label goes into it and the text does
    // not fit, else empty.
    QString lineRecordRefusal(const QString &text) const;
    void storeCommonFields();
    bool isLadderDiagram() const;
    void prepareFonts();
    int displayLineCount() const;
    // Where the unchanging part of the block draws, in item coordinates.
    QRectF staticLayerRect();
    // Everything but the live value and the selection frame.
    void paintStaticLayer(QPainter *painter, const QStyleOptionGraphicsItem *option);
    void paintCachedLayer(QPainter *painter, const QStyleOptionGraphicsItem *option);
    QString staticLayerKey(const QStyleOptionGraphicsItem *option, const QTransform &transform) const;
    void paintDisplayLines(QPainter *painter, const QRect &body, bool ladder);
    void paintPins(QPainter *painter, bool ladder);
    void paintLiveValue(QPainter *painter, const QRect &body, int state);

    const GenericGateData *m_gate = nullptr;
    QString m_blockSymbol;
    // The display-line and operation fonts, made from the fitted title font once.
    QFont m_lineFont;
    QFont m_symbolFont;
    bool m_fontsReady = false;
    QString m_layerKey; // the cached picture's key in the pixmap cache
    QStringList m_inputNames;
    QStringList m_outputNames;
    QPointer<MDialog> m_dialog;
    std::unique_ptr<Ui::GenelDialogForm> m_form;
    FormGuiEnableDisable *m_enabler = nullptr;
    QPointer<DialogFormBuilder> m_builder;
    // The local number the block's name was last given for: a name that is still its
    // default follows a new number.
    int m_namedLocalNo = -1;
    // Given to a block without a scene.
    ProjectDataTree *m_tree = nullptr;
    BlockNoManager *m_numbers = nullptr;
};
