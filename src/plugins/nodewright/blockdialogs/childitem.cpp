/*
 * Turns one block record of a function block diagram into a scene item that paints itself, opens a
 * settings dialog and shows values during a run. The constructors find the block type in the
 * catalogue, prepare the record and call init(), which sets up ports, names and signals; a type
 * the catalogue lacks leaves m_gate null and the item inert. Showing the item builds the dialog
 * from the catalogue's form description, fills it from the record, and writes it back once the
 * checks on OK have passed. Painting splits into an unchanging layer, kept as a cached picture on
 * raster devices, and a live value box drawn over it. Scene, project tree and number manager may
 * be absent, so they are reached through small helpers with fallbacks.
 */
#include "blockdialogs/childitem.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/blockparametermap.h"
#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/dialogformbuilder.h"
#include "blockdialogs/fieldcheck.h"
#include "blockdialogs/formguienabledisable.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/mdialog.h"
#include "blockdialogs/valuesetdialog.h"
#include "blockdialogs/widgetmacroinput.h"
#include "blockdialogs/widgettcpscoket.h"
#include "ui_widgettcpscoket.h"

#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/portwidget.h"

#include "comm/intercommunicator.h"
#include "compiler/kvocompiler.h"
#include "engine/fbdengine.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "model/outputmessage.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/fieldrule.h"
#include "records/fbdcommondef.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPixmapCache>
#include <QtMath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGraphicsItem>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr int IoCategory = 12;
constexpr int IoLockedCategory = 62;
// Size of the text buffer handed to the engine in paintLiveValue. The call passes no length, so
// this must cover the longest value text plus its closing zero.
constexpr int ValueTextSize = 100;
const QColor HighlightColour(0xFF, 0x99, 0x33);
const QColor PinTextColour(0x00, 0x40, 0x16);

// Decides the online view bit of a newly created block. Loaded blocks don't pass through here,
// because their record already holds the user's choice.
bool startsWithOnlineView(int type, int category)
{
    return type == 11 || type == 42 || type == 68 || type == 94 || category == IoCategory
        || category == IoLockedCategory;
}

// Types that open the value prompt when shown during an online run. The set differs from
// startsWithOnlineView: 72 is added and the two categories don't count.
bool takesValueOnline(int type)
{
    return type == 11 || type == 42 || type == 68 || type == 72 || type == 94;
}

// A negative channel type marks a block without a list of numbers to choose from, so
// refillProjectLists leaves its number box alone.
bool hasNumberList(int type)
{
    return BlockNoManager::channelType(type) >= 0;
}

// An operation outside 0 to 4 gives an empty string, and the block then shows no symbol under its
// title.
QString comparatorSymbol(int operation)
{
    switch (operation) {
    case 0: return QStringLiteral(">BC<");
    case 1: return QStringLiteral("[ > ] ");
    case 2: return QStringLiteral("[ < ]");
    case 3: return QStringLiteral("<BC>");
    case 4: return QStringLiteral("[ = ]");
    default: return QString();
    }
}

// The position in the list is the operation code, so the order must not change: 0 gives "[ + ]", 5
// the root sign and 16 "[SET]". QStringList::value returns an empty string for a code past the end
// instead of failing. The list is static, so the translated entries are fixed at the first call.
QString analogMathSymbol(int operation)
{
    static const QStringList symbols = {
        QStringLiteral("[ + ]"), QStringLiteral("[ - ]"), QStringLiteral("[ * ]"), QStringLiteral("[ / ]"),
        QStringLiteral("| x |"), QStringLiteral("[ \u221A ]"), QStringLiteral("[SIN]"), QStringLiteral("[COS]"),
        QStringLiteral("[TAN]"), QStringLiteral("[ASIN]"), QStringLiteral("[ACOS]"), QStringLiteral("[ATAN]"),
        QStringLiteral("[ATAN2]"), ChildItem::tr("[GET]"), ChildItem::tr("[LLIM]"), ChildItem::tr("[HLIM]"),
        ChildItem::tr("[SET]")};
    return symbols.value(operation);
}

// Indexed by operation code like the analog list, but with its own numbering: code 4 is AND here
// and the absolute value there. New entries belong at the end, since stored blocks keep the code
// and not the symbol.
QString integerMathSymbol(int operation)
{
    static const QStringList symbols = {
        QStringLiteral("[ + ]"), QStringLiteral("[ - ]"), QStringLiteral("[ * ]"), QStringLiteral("[ / ]"),
        ChildItem::tr("AND"), ChildItem::tr("OR"), QStringLiteral("XOR"), ChildItem::tr("LSft"), ChildItem::tr("RSft"),
        ChildItem::tr("CBit"), ChildItem::tr("LSCF"), ChildItem::tr("RSCF"), ChildItem::tr("LSCL"),
        ChildItem::tr("RSCL"), QStringLiteral("| X |"), ChildItem::tr("BCmp"), QStringLiteral("Mod"),
        ChildItem::tr("BRep"), ChildItem::tr("[GET]"), ChildItem::tr("[LLIM]"), ChildItem::tr("[HLIM]"),
        ChildItem::tr("[MRGE]"), ChildItem::tr("[SET]")};
    return symbols.value(operation);
}

// The operation a block draws under its title, read from its record.
QString operationSymbol(const FBlock_t *record)
{
    using FBlockField::readU16;
    // The position of the operation within the record depends on the block type, so the same code
    // is read from 16, 18, 20 or 24. Types without a case draw no symbol.
    switch (record->fbdType) {
    case 16: return comparatorSymbol(readU16(record, 20));
    case 25:
    case 70: return comparatorSymbol(readU16(record, 24));
    case 26: return analogMathSymbol(readU16(record, 24));
    case 51: return integerMathSymbol(readU16(record, 16));
    case 69: return integerMathSymbol(readU16(record, 18));
    default: return QString();
    }
}

} // namespace

// Creates a fresh block of the given type. lookUpGate has to come first because it sets m_gate,
// which the data setup and init() depend on. The online view bit is set last, from the type's
// default.
ChildItem::ChildItem(int gateType, EditorScene *scene)
    : BaseItem(scene)
{
    lookUpGate(gateType);
    if (m_gate)
        KvoCompiler::initGateData(m_gate->category, &loadData()->fblock, &m_inputs, &m_outputs, false);
    init();
    enableOnlineViewForNewBlock();
}

// Wraps a record that already exists. setRecord must precede lookUpGate, which writes the category
// into the current record. The last argument of initGateData is true here and false for a new
// block, and the online view action follows the stored bit rather than the type's default.
ChildItem::ChildItem(BlockLoadData_t *loaded, EditorScene *scene)
    : BaseItem(scene)
{
    setRecord(loaded);
    lookUpGate(loaded->blockType());
    if (m_gate)
        KvoCompiler::initGateData(m_gate->category, &loadData()->fblock, &m_inputs, &m_outputs, true);
    init();
    m_onlineViewAction->setChecked(getBit(FBlockOptOnlineView));
}

// Builds an item without a scene. The tree and number manager passed in take the place of the
// scene's in projectTree() and blockNumbers(), and runState() reports Editing throughout.
ChildItem::ChildItem(BlockLoadData_t *loaded, ProjectDataTree *tree, BlockNoManager *numbers)
    : BaseItem(nullptr)
    , m_tree(tree)
    , m_numbers(numbers)
{
    setRecord(loaded);
    lookUpGate(loaded->blockType());
    if (m_gate)
        KvoCompiler::initGateData(m_gate->category, &loadData()->fblock, &m_inputs, &m_outputs, true);
    init();
    m_onlineViewAction->setChecked(getBit(FBlockOptOnlineView));
}

// The cached picture is found by a key that contains this item's address. Removing it here keeps a
// later item allocated at the same address from picking up the old picture.
ChildItem::~ChildItem()
{
    if (!m_layerKey.isEmpty())
        QPixmapCache::remove(m_layerKey);
    // deallocDialog clears both pointers when it hands the objects to deleteLater, so these
    // deletes only meet a dialog that is still open when the item goes.
    if (m_builder)
        delete m_builder;
    if (m_dialog)
        delete m_dialog;
}

// Asks the same catalogue as the constructors, so a false result means that an item of this type
// would end up with a null m_gate.
bool ChildItem::isKnownType(int fbdType)
{
    return GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType) != nullptr;
}

// The catalogue entry is borrowed and not deleted by this class. For an unknown type m_gate
// becomes null and the category in the record stays as it was.
void ChildItem::lookUpGate(int fbdType)
{
    m_gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
    if (m_gate)
        loadData()->blockCategory = m_gate->category;
}

void ChildItem::enableOnlineViewForNewBlock()
{
    if (!m_gate)
        return;
    setBit(FBlockOptOnlineView, startsWithOnlineView(m_gate->fbdType, m_gate->category));
    m_onlineViewAction->setChecked(getBit(FBlockOptOnlineView));
}

void ChildItem::init()
{
    if (!m_gate)
        return; // a type the catalogue lacks: nothing to show or edit
    // Made once per item and kept across dialogs: allocDialog gives it the current builder and
    // deallocDialog takes it away. It stays null for an unknown type, which is why the slots that
    // forward to it test it first.
    m_enabler = new FormGuiEnableDisable(m_gate->fbdType, this);
    BlockLoadData_t *record = loadData();
    record->setBlockType(m_gate->fbdType);
    record->baseItem = this;
    // Remembers which number the default name was built from, so that updateBlockName can later
    // tell a default name from a typed one.
    m_namedLocalNo = record->localBlockNo;
    record->outputType = m_gate->outputType;

    m_blockSymbol = m_gate->blockSymbol;
    m_blockName = m_gate->blockName;
    m_shortName = m_gate->shortName;
    m_picturePath = QStringLiteral(":/images/") + m_gate->iconFile;
    // Needs m_picturePath to be set already, and has to run before the loop below, which gives
    // names to the ports created here.
    createPorts(); // loads the picture
    // Drawn in a 25 x 25 square: scaled once here rather than on every paint.
    if (!m_picture.isNull())
        m_picture = sharedPicture(m_picturePath, QSize(25, 25));

    // Names are stored even where the block has no such port, which keeps the position in the
    // lists equal to the pin number that paintPins looks up.
    for (int i = 0; i < GateConfigReader::PinNameCount; ++i) {
        if (i < m_gate->inputNames.size()) {
            m_inputNames.append(m_gate->inputNames.at(i));
            if (PortWidget *port = inputPort(i))
                port->setName(m_gate->inputNames.at(i));
        }
        if (i < m_gate->outputNames.size()) {
            m_outputNames.append(m_gate->outputNames.at(i));
            if (PortWidget *port = outputPort(i))
                port->setName(m_gate->outputNames.at(i));
        }
    }

    connect(this, &BaseItem::inputIsSet, this, &ChildItem::enab_disab_gui_state);
    connect(this, &BaseItem::shown, this, &ChildItem::shown_f);
    connect(this, &BaseItem::updateBlockDialog, this, &ChildItem::updateBlockName);
    // An item without a scene, document or project core still emits lineLabelEdited, but this
    // connection to the core is then left out.
    if (m_editorScene && m_editorScene->document())
        if (LumaflwProjectCore *core = m_editorScene->document()->projectCore())
            connect(this, &ChildItem::lineLabelEdited, core, &LumaflwProjectCore::updateLineLabelList);
    connect(m_setValueAction, &QAction::triggered, this, &ChildItem::onSetValue);
    // QAction emits triggered for a user's choice and not for setChecked, so the constructors can
    // set the check mark without sending an online request.
    connect(m_onlineViewAction, &QAction::triggered, this, &ChildItem::onEnableOnline);
}

// Hands the enabler a source for each of its InputCount slots. Slots past the block's own inputs
// are reported as Unconnected, so a block with 2 inputs leaves no old source behind in slot 2 and
// above.
void ChildItem::readInputSources()
{
    // Links and loading write the slots without a signal: the record is the truth.
    for (int i = 0; i < FormGuiEnableDisable::InputCount; ++i)
        m_enabler->setInputSource(i, i < inputCount() ? getInput(i) : FormGuiEnableDisable::Unconnected);
}

// Without a scene there is no run to follow, so the block counts as being edited.
int ChildItem::runState() const
{
    return m_editorScene ? m_editorScene->runState() : RunState::Editing;
}

void ChildItem::updateBlockName()
{
    // Only the default name of the number the block had follows its number: a name
    // typed in the dialog or read from the file stays, and so does no name (the
    // shown one follows the number by itself).
    const QString name = customBlockName();
    // With the short name TMR and a number going from 3 to 5, the name "TMR3" becomes "TMR5",
    // while "Pump" is left alone. The comparison uses the remembered number because the record
    // already holds the new one.
    if (!name.isEmpty() && name == m_shortName + QString::number(m_namedLocalNo))
        setCustomBlockName(m_shortName + QString::number(localBlockNo()));
    // Updated even when the name was kept, so that the next change is compared with the number the
    // block has now.
    m_namedLocalNo = localBlockNo();
    update();
}

void ChildItem::enab_disab_gui_input(int input, int source)
{
    if (m_enabler)
        m_enabler->updateInputField(input, source);
}

void ChildItem::enab_disab_gui_state(int input, int source)
{
    if (m_enabler)
        m_enabler->setInputSource(input, source);
}

void ChildItem::combo1_area_indexChanged(int index)
{
    if (m_enabler)
        m_enabler->comboBox1Changed(index);
}

void ChildItem::combo2_area_indexChanged(int index)
{
    if (m_enabler)
        m_enabler->comboBox2Changed(index);
}

// Box 7 stands for all days: checking it greys out boxes 0 to 6, and clearing it enables them
// again. Their own check marks are left as they are.
void ChildItem::on_d7_clicked(bool checked)
{
    auto *days = m_builder ? m_builder->field<DaysSelectWidget>(QStringLiteral("days")) : nullptr;
    if (!days)
        return;
    for (int i = 0; i < 7; ++i)
        days->dayBox(i)->setEnabled(!checked);
}

// --- The dialog ------------------------------------------------------------------

void ChildItem::allocDialog()
{
    if (!m_gate)
        return;
    // Drops a dialog that is still there, so that showing the block again replaces the old form
    // instead of leaving it without an owner.
    deallocDialog();
    m_dialog = new MDialog;
    m_form = std::make_unique<Ui::GenelDialogForm>();
    m_builder = new DialogFormBuilder(m_gate->formWidgets, m_form.get());
    // The enabler works on the fields through the builder, so it needs the new one before any of
    // the signals connected below can reach it.
    m_enabler->setBuilder(m_builder);

    m_dialog->setModal(true);
    // One closing dialog may reach deallocDialog by several ways, among them this signal, finished
    // and the button slots. That is harmless, because the first call clears the pointers and later
    // ones find nothing to do.
    connect(m_dialog, &MDialog::aboutToClose, this, &ChildItem::deallocDialog);
    // Escape rejects the dialog without the button box.
    connect(m_dialog, &QDialog::finished, this, &ChildItem::deallocDialog);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);

    m_form->setupUi(m_dialog);
    // OK closes the dialog only once the values are stored: a refused line
    // description keeps it open.
    // (The form connects by signature, so it is undone the same way.)
    QObject::disconnect(m_form->buttonBox, SIGNAL(accepted()), m_dialog, SLOT(accept()));
    m_form->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_form->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    m_dialog->setWindowTitle(m_gate->blockName);

    // Has to follow setupUi, which creates the widgets of the form, and precede the field lookups
    // below, which find what is built here. A field that the type doesn't have comes back null, so
    // each lookup is tested.
    m_builder->buildForm();
    if (auto *name = m_builder->field<QLineEdit>(QStringLiteral("blockNameLine")))
        name->setText(loadData()->shownName());

    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &ChildItem::on_buttonBox_accepted);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &ChildItem::on_buttonBox_rejected);

    const int type = m_gate->fbdType;
    if (type == 53) {
        if (auto *days = m_builder->field<DaysSelectWidget>(QStringLiteral("days")))
            connect(days->dayBox(7), &QCheckBox::clicked, this, &ChildItem::on_d7_clicked);
        if (auto *period = m_builder->field<HourPeriodWidget>(QStringLiteral("hourperiod")))
            connect(period->allDayBox(), &QCheckBox::toggled, m_enabler, &FormGuiEnableDisable::onAllDayToggled);
    }
    // For these types the first combo box decides which other fields can be edited, so its changes
    // go on to the enabler.
    if (type == 16 || type == 25 || type == 26 || type == 52 || type == 63 || type == 70)
        if (auto *box = m_builder->field<QComboBox>(QStringLiteral("comboBox1")))
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ChildItem::combo1_area_indexChanged);
    if (type == 108)
        if (auto *box = m_builder->field<QComboBox>(QStringLiteral("comboBox2")))
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ChildItem::combo2_area_indexChanged);
    // Connected to clicked rather than toggled, so the enabler hears of the user's clicks and not
    // of a check mark set by code while the form is filled.
    if (type >= 118 && type <= 123)
        if (auto *box = m_builder->field<QCheckBox>(QStringLiteral("checkbox1")))
            connect(box, &QCheckBox::clicked, m_enabler, &FormGuiEnableDisable::onCheckboxUpper1Clicked);
}

void ChildItem::deallocDialog()
{
    // The enabler must let go of the builder before the builder and its fields are scheduled for
    // deletion; otherwise a later input change would reach fields that are gone.
    if (m_enabler)
        m_enabler->setBuilder(nullptr);
    // Deletion is put off to the event loop because this slot runs from signals of the dialog and
    // its button box. Deleting them at once would destroy the sender while its signal is still
    // being delivered.
    if (m_builder)
        m_builder->deleteLater();
    m_builder = nullptr;
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = nullptr;
}

// Copies the record into the open form. It needs allocDialog to have run, and returns without
// effect when no dialog is open.
void ChildItem::updateForm()
{
    if (!m_dialog || !m_builder)
        return;
    m_form->textEdit->setPlainText(notes());
    if (auto *name = m_builder->field<QLineEdit>(QStringLiteral("blockNameLine")))
        name->setText(loadData()->shownName());
    m_form->lineDescription->setText(lineDescription());
    const int type = blockType();
    // The range test comes before the table lookup, so a type outside the table counts as having
    // no outputs. A block without outputs has no line to describe, and its description field is
    // disabled.
    const bool hasOutputs = type >= 0 && type < FbdTypeCount && vFbdCommonDefTable[type].outputCount > 0;
    m_form->lineDescription->setEnabled(hasOutputs);
    if (auto *log = m_builder->field<QCheckBox>(QStringLiteral("logrecordCheckbox")))
        log->setChecked(getBit(FBlockOptLogged));
    if (auto *sync = m_builder->field<QCheckBox>(QStringLiteral("taslinkCheckbox")))
        sync->setChecked(getBit(FBlockOptNetworkSync));
    const int lcd = lcdMenuState();
    // The stored states 0 to 2 belong to the buttons lcdOption1 to lcdOption3, so state 2 checks
    // lcdOption3. Any other state checks no button here.
    if (lcd >= 0 && lcd <= 2)
        if (auto *option = m_builder->field<QRadioButton>(QStringLiteral("lcdOption%1").arg(lcd + 1)))
            option->setChecked(true);

    BlockParameterMap::fill({m_builder, this, blockNumbers(), m_shortName});

    // A combo box emits currentIndexChanged only when the index really changes. If the stored
    // choice equals the one already shown, filling the form sends no signal, so the dependent
    // fields are brought into line by hand.
    if (type == 16 || type == 25 || type == 52 || type == 70)
        if (auto *box = m_builder->field<QComboBox>(QStringLiteral("comboBox1")))
            m_enabler->comboBox1Changed(box->currentIndex());
    if (type == 108)
        if (auto *box = m_builder->field<QComboBox>(QStringLiteral("comboBox2")))
            m_enabler->comboBox2Changed(box->currentIndex());
}

bool ChildItem::lineDescriptionAccepted(const QString &text) const
{
    // The unchanged text has to pass first: the block's own label is already in use and would fail
    // the test for a free name. This also lets a block that never had a description keep it empty.
    if (text == lineDescription())
        return true;
    // Reached only if a description existed before, so an existing description can be changed but
    // not cleared.
    if (text.isEmpty()) {
        OutputMessage::errorMessage(10);
        return false;
    }
    EditorShell *shell = m_editorScene ? m_editorScene->mainWidget() : nullptr;
    const ProjectDataTree *tree = projectTree();
    // The shell answers if there is one, otherwise the project tree. With neither, there is
    // nothing to compare against and the name counts as free.
    const bool free = shell ? shell->isLineLabelNameFree(text) : !tree || tree->isLineLabelNameFree(text);
    if (!free) {
        OutputMessage::errorMessage(9);
        return false;
    }
    return true;
}

// Returns an empty string when the text is acceptable, otherwise the message to show. The rule for
// the text applies only if the chosen LCD option sends the label to the line record.
QString ChildItem::lineRecordRefusal(const QString &text) const
{
    // The option checked on the dialog, else the stored one.
    int lcd = lcdMenuState();
    for (int i = 0; i < 3; ++i) {
        auto *option = m_builder->field<QRadioButton>(QStringLiteral("lcdOption%1").arg(i + 1));
        if (option && option->isChecked())
            lcd = i;
    }
    if (!FieldRule::labelGoesToLineRecord(lcd))
        return QString();
    const QString refusal = FieldRule::lineLabel(text);
    return refusal.isEmpty() ? QString() : tr("Line Description: %1").arg(refusal);
}

// Writes the fields shared by the block types. It checks nothing itself and must therefore run
// after the checks in on_buttonBox_accepted. Fields missing from the form leave their stored value
// untouched.
void ChildItem::storeCommonFields()
{
    setNotes(m_form->textEdit->toPlainText());
    // The shown name left as it was keeps an unnamed block unnamed.
    if (auto *name = m_builder->field<QLineEdit>(QStringLiteral("blockNameLine")))
        if (name->text() != loadData()->shownName())
            setCustomBlockName(name->text());
    if (auto *log = m_builder->field<QCheckBox>(QStringLiteral("logrecordCheckbox")))
        setBit(FBlockOptLogged, log->isChecked());
    if (auto *sync = m_builder->field<QCheckBox>(QStringLiteral("taslinkCheckbox")))
        setBit(FBlockOptNetworkSync, sync->isChecked());
    // No option checked keeps the stored choice.
    for (int i = 0; i < 3; ++i) {
        auto *option = m_builder->field<QRadioButton>(QStringLiteral("lcdOption%1").arg(i + 1));
        if (option && option->isChecked()) {
            setLcdMenuState(i);
            break;
        }
    }
}

// Runs the checks first and stores afterwards, so a refusal at any stage leaves the record as it
// was. The order is single fields, the macro text, parameters that must fit together, the line
// description's name, and last its text for the line record.
void ChildItem::on_buttonBox_accepted()
{
    if (!m_dialog || !m_builder)
        return;
    QStringList reasons;
    if (QLineEdit *refused = FieldCheck::markRefused(*m_builder, &reasons)) {
        m_form->tabWidget->setCurrentWidget(m_form->tab);
        FieldCheck::showRefusal(m_dialog, reasons);
        refused->setFocus();
        refused->selectAll();
        return; // the dialog stays open and nothing is stored
    }
    if (auto *macro = m_builder->field<WidgetMacroInput>(QStringLiteral("ptext_gbox")))
        if (!macro->refusal().isEmpty()) {
            FieldCheck::showRefusal(m_dialog, {macro->refusal()});
            macro->setFocus();
            return; // the dialog stays open and nothing is stored
        }
    const BlockParameterMap::Context parameters{m_builder, this, blockNumbers(), m_shortName};
    // Catches values that are acceptable one by one but not in combination, so it makes sense only
    // after the single field check above has passed.
    const QStringList together = BlockParameterMap::refusals(parameters);
    if (!together.isEmpty()) {
        m_form->tabWidget->setCurrentWidget(m_form->tab);
        FieldCheck::showRefusal(m_dialog, together);
        return; // the dialog stays open and nothing is stored
    }
    const QString description = m_form->lineDescription->text();
    if (!lineDescriptionAccepted(description))
        return; // the dialog stays open and nothing is stored
    const QString lineRefusal = lineRecordRefusal(description);
    // Set on success as well as on refusal, so the red frame from an earlier attempt disappears
    // once the text is accepted.
    m_form->lineDescription->setStyleSheet(lineRefusal.isEmpty() ? QString()
                                                                  : QStringLiteral("QLineEdit { border: 2px solid red; }"));
    if (!lineRefusal.isEmpty()) {
        m_form->tabWidget->setCurrentWidget(m_form->tab_3);
        FieldCheck::showRefusal(m_dialog, {lineRefusal});
        m_form->lineDescription->setFocus();
        m_form->lineDescription->selectAll();
        return; // the dialog stays open and nothing is stored
    }

    // The old name and the comparison must be taken before storing, because the calls below
    // overwrite the values they are compared with.
    const QString nameBefore = customBlockName();
    const bool descriptionChanged = description != lineDescription();
    storeCommonFields();
    if (descriptionChanged)
        setLineDescription(description);
    // Reads the fields through the builder, so it must come before accept(), which leads to the
    // form being released.
    BlockParameterMap::store(parameters);
    // Line-label lists show each description with its block's name.
    if (descriptionChanged || (nameBefore != customBlockName() && !description.isEmpty()))
        emit lineLabelEdited();

    // accept() emits finished, which runs deallocDialog at once and sets m_dialog and m_builder to
    // null. Nothing after this line may use them, and the deallocDialog call below then finds no
    // work.
    m_dialog->accept();
    update();
    if (m_editorScene)
        emit m_editorScene->modified();
    deallocDialog();
    emit valuesAccepted();
}

void ChildItem::on_buttonBox_rejected()
{
    // This class copies the fields into the record only in on_buttonBox_accepted, so cancelling
    // just has to release the form.
    deallocDialog();
}

ProjectDataTree *ChildItem::projectTree() const
{
    // A scene takes precedence over the tree given to the constructor. The result can be null, and
    // callers test it.
    return m_editorScene ? m_editorScene->projectTree() : m_tree;
}

BlockNoManager *ChildItem::blockNumbers() const
{
    return m_editorScene ? m_editorScene->blockNoManager() : m_numbers;
}

// Rebuilds the lists that depend on the project, such as the string table and the free block
// numbers, and selects the entry stored in the record. Without a project tree the string lists end
// up empty.
void ChildItem::refillProjectLists()
{
    if (!m_builder)
        return;
    const int type = blockType();
    const ProjectDataTree *tree = projectTree();
    const QStringList strings = tree ? tree->stringTableWithIndex() : QStringList();
    const auto fillStrings = [&](const QString &name, int index) {
        if (auto *box = m_builder->field<QComboBox>(name)) {
            // Clearing resets the current index, so the stored index has to be set after the new
            // items are in.
            box->clear();
            box->addItems(strings);
            box->setCurrentIndex(index);
        }
    };
    using FBlockField::readU16;
    if (type == 9) {
        fillStrings(QStringLiteral("comboBox2"), getInput(3));
    } else if (hasNumberList(type)) {
        if (auto *box = m_builder->field<QComboBox>(QStringLiteral("comboBox1"))) {
            box->clear();
            // The block's own number comes first, so index 0 is the current choice, followed by
            // the numbers not in use. With own number 1, numbers 1 and 2 in use and a maximum
            // count of 4, the list reads 1, 0, 3.
            box->addItem(QString::number(localBlockNo()));
            if (BlockNoManager *numbers = blockNumbers()) {
                const QList<int> used = numbers->listForBlockTypeWithLockeds(type);
                for (int i = 0; i < numbers->maxPossibleCount(type); ++i)
                    if (!used.contains(i))
                        box->addItem(QString::number(i));
            }
            box->setCurrentIndex(0);
        }
        m_form->textEdit->setPlainText(notes());
    } else if (type == 64) {
        if (auto *socket = m_builder->field<WidgetTcpScoket>(QStringLiteral("tcpsocket_gbox"))) {
            socket->form()->comboBox_ipfilter_area->clear();
            socket->form()->comboBox_ipfilter_area->addItems(strings);
            socket->form()->comboBox_ipfilter_area->setCurrentIndex(FBlockField::readI32(fblock(), 22));
        }
    } else if (type == 72 || type == 73) {
        fillStrings(QStringLiteral("comboBox1"), optionByte());
    } else if (type == 108) {
        fillStrings(QStringLiteral("comboBox3"), readU16(fblock(), 16));
    } else if (type == 138) {
        fillStrings(QStringLiteral("comboBox1"), readU16(fblock(), 30));
    }
}

void ChildItem::shown_f()
{
    if (!m_gate)
        return;
    // During an online run the settings dialog stays closed; types that take a value get the value
    // prompt instead, the rest ignore the request. A simulation falls through to the normal
    // dialog.
    if (runState() == RunState::Online) {
        if (takesValueOnline(m_gate->fbdType))
            onSetValue();
        return;
    }
    // The order matters: the dialog gives the enabler its builder, the input sources must be known
    // before the input fields are updated, and updateForm then fills in the record's values.
    allocDialog();
    readInputSources();
    m_enabler->updateAllInputFields();
    updateForm();
    m_dialog->show();
    // Comes after updateForm because it empties the project lists and selects again from the
    // record, replacing any choice made there before.
    refillProjectLists();
}

// --- Values in a run ----------------------------------------------------------------

void ChildItem::onSetValue()
{
    if (!m_gate)
        return;
    ValueSetDialog dialog;
    dialog.setWindowTitle(tr("Set value for %1").arg(m_blockName));
    dialog.setKind(m_gate->outputType);
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    // The state is read after the prompt closes, so the value goes where the run stands when OK is
    // pressed. If the program is back in editing by then, the value is dropped.
    const int state = runState();
    if (state == RunState::Online) {
        const ProjectDataTree *tree = projectTree();
        if (tree && tree->communicator)
            tree->communicator->setBlockValue(blockNo(), dialog.value());
    } else if (state == RunState::Simulation) {
        fbd_update_blockvalue_exact(quint16(blockNo()), dialog.value().toDouble());
    }
}

void ChildItem::onEnableOnline(bool on)
{
    const ProjectDataTree *tree = projectTree();
    if (tree && tree->communicator)
        tree->communicator->enableOnlineForBlock(blockNo(), on);
    // Status 0 makes paintLiveValue draw the grey mark, so a block taken out of the online view
    // doesn't keep its last red or blue one.
    if (!on)
        loadData()->onlineToggle = 0;
}

// --- Painting -------------------------------------------------------------------------

void ChildItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!m_gate)
        return;
    const int state = runState();
    // On screen the unchanging part comes from a cached picture, so that a tick of
    // new online values only draws the value boxes; printers and other vector
    // devices get every stroke.
    const QTransform &transform = painter->worldTransform();
    const bool raster = painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster;
    // The cached picture is built from the two scale factors alone, so it fits a view that is
    // moved or scaled. With rotation or shear the strokes are drawn directly.
    if (raster && transform.type() <= QTransform::TxScale)
        paintCachedLayer(painter, option);
    else
        paintStaticLayer(painter, option);

    // Drawn after the static layer and left out of the cache, since the value may change at any
    // tick while the rest of the block stays the same.
    if (state == RunState::Online || state == RunState::Simulation)
        paintLiveValue(painter, body(), state);

    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(boundingRect());
    }
}

// Builds the name under which the block's picture is cached. Whatever paintStaticLayer draws
// differently must show up here, or a change would keep displaying the old picture. Anything new
// that affects that layer needs its part in this key.
QString ChildItem::staticLayerKey(const QStyleOptionGraphicsItem *option, const QTransform &transform) const
{
    const bool hovered = option && (option->state & QStyle::State_MouseOver);
    const bool showNumbers = m_editorScene && m_editorScene->showIoNumbers();
    QString key = QStringLiteral("lf-block-%1|").arg(quintptr(this));
    const bool flags[] = {isSelected(),
                          hovered,
                          runState() == RunState::Simulation,
                          m_editorScene && m_editorScene->showBlockName(),
                          m_editorScene && m_editorScene->showBlockNo(),
                          m_editorScene && m_editorScene->showModbusAddress(),
                          showNumbers,
                          isLadderDiagram()};
    // Each flag adds one digit in the order of the array, so a block that is selected and nothing
    // else gives "10000000".
    for (bool flag : flags)
        key += QLatin1Char(flag ? '1' : '0');
    key += QLatin1Char('|') + QString::number(m_editorScene ? m_editorScene->blockColor().rgba() : 0)
         + QLatin1Char('|') + QString::number(blockNo()) + QLatin1Char('|') + loadData()->shownName() + QLatin1Char('|')
         + lineDescription() + QLatin1Char('|') + operationSymbol(fblock()) + QLatin1Char('|')
         + QString::number(transform.m11()) + QLatin1Char('x') + QString::number(transform.m22());
    // The scale above gives each zoom level its own picture, while the position is left out so
    // that scrolling reuses it. Pin numbers join the key only while they are shown; inputs 3 and 7
    // add ",3,7".
    if (showNumbers) {
        for (int i = 0; i < inputCount(); ++i)
            key += QLatin1Char(',') + QString::number(getInput(i));
        for (int i = 0; i < outputCount(); ++i)
            key += QLatin1Char(';') + QString::number(getOutput(i));
    }
    return key;
}

void ChildItem::paintCachedLayer(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    const QTransform transform = painter->worldTransform();
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The texts under and beside the block reach past its bounds.
    const QRectF bounds = staticLayerRect();
    const QString key = staticLayerKey(option, transform);
    QPixmap layer;
    if (!QPixmapCache::find(key, &layer)) {
        // The size is in device pixels: a width of 60 at scale 1.5 on a screen with ratio 2 gives
        // 180, plus 2 spare pixels for rounding.
        const QSize size(qCeil(bounds.width() * transform.m11() * ratio) + 2,
                         qCeil(bounds.height() * transform.m22() * ratio) + 2);
        layer = QPixmap(size);
        // Must be set before the painter starts, so that the painter works in logical units and
        // the strokes come out at the screen's full resolution.
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        // Maps the top left corner of the bounds to the corner of the picture. With bounds
        // starting at (-2, -8) and scale 1.5, the block's origin lands at (3, 12), so texts left
        // of or above the block are not cut off.
        layerPainter.scale(transform.m11(), transform.m22());
        layerPainter.translate(-bounds.topLeft());
        paintStaticLayer(&layerPainter, option);
        layerPainter.end();
        // A changed look leaves the item's old picture behind: drop it.
        if (!m_layerKey.isEmpty() && m_layerKey != key)
            QPixmapCache::remove(m_layerKey);
        QPixmapCache::insert(key, layer);
        m_layerKey = key;
    }
    // The corner is mapped while the painter still has its transform. The transform is then reset
    // because the picture is already scaled, and rounding to whole pixels keeps it from being
    // smoothed a second time.
    const QPointF origin = transform.map(bounds.topLeft());
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(QPointF(qRound(origin.x()), qRound(origin.y())), layer);
    painter->restore();
}

// Without a scene the language comes from the project tree; without either the block is drawn as a
// normal diagram.
bool ChildItem::isLadderDiagram() const
{
    return m_editorScene ? m_editorScene->isLadder() : m_tree && m_tree->plcLanguage == ProjectDataTree::LadderLanguage;
}

// Computes the fonts once and keeps them. fitTitleFont must run first, since the other sizes
// derive from the title font: a title of 10 points gives 9 for the lines and 8 in bold for the
// symbol.
void ChildItem::prepareFonts()
{
    if (m_fontsReady)
        return;
    fitTitleFont();
    m_lineFont = QFont();
    m_lineFont.setPointSize(m_titleFont.pointSize() - 1);
    m_symbolFont = m_lineFont;
    m_symbolFont.setBold(true);
    m_symbolFont.setPointSize(m_lineFont.pointSize() - 1);
    m_fontsReady = true;
}

// Counts the lines that paintDisplayLines draws under the block, and must use the same conditions.
// The ladder line counts even if the description is empty.
int ChildItem::displayLineCount() const
{
    int lines = isLadderDiagram() ? 1 : 0;
    if (m_editorScene)
        lines += int(m_editorScene->showBlockName()) + int(m_editorScene->showBlockNo())
               + int(m_editorScene->showModbusAddress());
    return lines;
}

// Works out the area the static layer covers, texts included. The offsets repeat those in
// paintDisplayLines and paintPins, so a change there must be made here too, or the cached picture
// cuts the text off.
QRectF ChildItem::staticLayerRect()
{
    prepareFonts();
    const QRect r = body();
    const bool ladder = isLadderDiagram();
    QRectF area = boundingRect();
    // Lines start 13 pixels apart, and the last needs its full height: three lines take 2 * 13 +
    // 14 = 40 pixels. In a ladder diagram the last line is the 16 pixel description, so two lines
    // take 13 + 16 = 29.
    if (const int lines = displayLineCount())
        area |= QRectF(5, r.height(), 80, (lines - 1) * 13 + (ladder ? 16 : 14));
    const QFontMetricsF metrics(m_smallFont);
    // Text drawn at a point sits on its baseline, so the rectangle starts one ascent higher.
    const auto textAt = [&](const QPointF &baseline, const QString &text) {
        return QRectF(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
    };
    const bool showNumbers = m_editorScene && m_editorScene->showIoNumbers();
    const QList<QPointF> inputs = inputPinPositions();
    for (int i = 0; i < inputs.size() && showNumbers; ++i)
        area |= textAt(inputs.at(i) + QPointF(-50, 11), QString::number(getInput(i)));
    if (!ladder) {
        const QList<QPointF> outputs = outputPinPositions();
        for (int i = 0; i < outputs.size(); ++i) {
            if (showNumbers)
                area |= textAt(outputs.at(i) + QPointF(20, 11), QString::number(getOutput(i)));
            // The description appears at the first output only and may wrap, hence the height of
            // 40 that paintPins also uses.
            if (i == 0 && !lineDescription().isEmpty())
                area |= QRectF(outputs.at(i).x() - 7, outputs.at(i).y() + 2, metrics.horizontalAdvance(lineDescription()), 40);
        }
    }
    // Whole pixels with room for antialiased edges, so the picture lands where the strokes would.
    return QRectF(area.adjusted(-2, -2, 2, 2).toAlignedRect());
}

// Draws everything except the live value and the selection frame, either straight to the device or
// into the cached picture. It must not depend on anything that staticLayerKey leaves out.
void ChildItem::paintStaticLayer(QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    const QRect r = body();
    const int state = runState();
    const bool ladder = isLadderDiagram();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    painter->setBrush(Qt::black);
    // A faint copy moved by 4 pixels forms the shadow. The opacity has to go back to 1 before the
    // block itself is drawn.
    painter->setOpacity(0.1);
    painter->drawRoundedRect(r.adjusted(4, 4, 4, 4), 25, 25);
    painter->setOpacity(1.0);

    // The outline below uses its own grey pen between save and restore, so this pen serves the
    // texts that follow: red in a simulation, otherwise black. That is why the cache key records
    // the simulation state.
    painter->setPen(QPen(state == RunState::Simulation ? Qt::red : Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap,
                         Qt::RoundJoin));
    prepareFonts();

    const QColor blockColour = m_editorScene ? m_editorScene->blockColor() : QColor(Qt::white);
    const bool hovered = option && (option->state & QStyle::State_MouseOver);
    painter->setBrush(isSelected() || hovered ? HighlightColour : blockColour);

    painter->save();
    painter->setPen(QPen(Qt::darkGray, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawRoundedRect(r, 25, 25);
    painter->restore();

    painter->drawPixmap(QRect(r.x() + (r.width() - 25) / 2, 2, 25, 25), m_picture);

    painter->setFont(m_lineFont);

    // Blocks of this category show their full name in place of the four letter short name, and no
    // operation symbol.
    const bool io = loadData()->blockCategory == IoCategory;
    painter->drawText(QRect(r.x() - 5, r.height() / 2 + 5, 50, 20), Qt::AlignHCenter,
                      io ? loadData()->shownName() : m_shortName.left(4));
    if (!io) {
        painter->save();
        painter->setFont(m_symbolFont);
        painter->drawText(QRect(r.x() - 5, r.height() / 2 + 12, 50, 20), Qt::AlignCenter, operationSymbol(fblock()));
        painter->restore();
    }

    paintDisplayLines(painter, r, ladder);
    paintPins(painter, ladder);
}

void ChildItem::paintDisplayLines(QPainter *painter, const QRect &r, bool ladder)
{
    const bool showName = m_editorScene && m_editorScene->showBlockName();
    const bool showNumber = m_editorScene && m_editorScene->showBlockNo();
    const bool showAddress = m_editorScene && m_editorScene->showModbusAddress();
    int n = 0;
    // Each call draws one line and moves the next one 13 pixels down, so lines that are switched
    // off leave no gap. The third visible line starts 26 pixels below the block.
    const auto line = [&](const QString &text, int height) {
        painter->drawText(QRect(5, r.height() + n * 13, 80, height), Qt::AlignLeft, text);
        ++n;
    };
    if (showName)
        line(QStringLiteral("N: ") + loadData()->shownName(), 14);
    if (showNumber)
        line(QStringLiteral("B: ") + QString::number(blockNo()), 14);
    if (showAddress)
        line(QStringLiteral("M: ") + QString::number(BlockNoManager::blocknoToRegAddress(quint16(blockNo()))), 14);
    // Stays last because it is taller than the others, and staticLayerRect reserves the extra
    // height only for the last line.
    if (ladder)
        line(lineDescription(), 16);
}

void ChildItem::paintPins(QPainter *painter, bool ladder)
{
    const bool showNumbers = m_editorScene && m_editorScene->showIoNumbers();
    const QPen stub(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen dot(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setFont(m_smallFont);

    const QList<QPointF> inputs = inputPinPositions();
    for (int i = 0; i < inputs.size(); ++i) {
        const QPointF p = inputs.at(i);
        painter->setPen(PinTextColour);
        // Shows at most three letters; a pin without a name in the catalogue gives an empty text.
        painter->drawText(QPointF(p.x() - (ladder ? 15 : 10), p.y() + 11), m_inputNames.value(i).left(3));
        if (showNumbers)
            painter->drawText(QPointF(p.x() - 50, p.y() + 11), QString::number(getInput(i)));
        painter->setPen(stub);
        painter->drawLine(p, QPointF(p.x() + 10, p.y()));
        painter->setPen(dot);
        painter->drawEllipse(p, 2, 2);
    }
    // A ladder diagram draws no output pins here; paintDisplayLines shows the line description
    // instead.
    if (ladder)
        return;

    const QList<QPointF> outputs = outputPinPositions();
    for (int i = 0; i < outputs.size(); ++i) {
        const QPointF p = outputs.at(i);
        painter->setPen(PinTextColour);
        // A line description takes the place of the first output's pin name, while further outputs
        // keep theirs.
        if (i == 0 && !lineDescription().isEmpty()) {
            const QRectF wanted(p.x() - 7, p.y() + 2, painter->fontMetrics().horizontalAdvance(lineDescription()), 40);
            painter->drawText(wanted, Qt::TextWordWrap, lineDescription());
        } else {
            painter->drawText(QPointF(p.x() - 10, p.y() + 11), m_outputNames.value(i).left(3));
        }
        if (showNumbers)
            painter->drawText(QPointF(p.x() + 20, p.y() + 11), QString::number(getOutput(i)));
        painter->setPen(stub);
        painter->drawLine(p, QPointF(p.x() - 10, p.y()));
        painter->setPen(dot);
        painter->drawEllipse(p, 2, 2);
    }
}

QRectF ChildItem::liveValueRect() const
{
    // The box grows to the right with its text; the simulation box also 10 pixels left.
    const QRect r = body();
    // Covers both boxes of paintLiveValue with one pixel to spare: 31 is the 20 pixels of the box
    // offset, the 10 extra of the simulation box and 1 for the pen. The height of 17 surrounds the
    // 15 pixel box in the same way.
    return QRectF(r.x() + r.width() - 31, r.y() - 6, boundingRect().right() - (r.x() + r.width() - 31), 17);
}

// Draws the value box at the upper right corner. An online run shows the value last stored in the
// record, while a simulation asks the engine at each paint.
void ChildItem::paintLiveValue(QPainter *painter, const QRect &r, int state)
{
    painter->setPen(QPen(Qt::black, 1));
    QLinearGradient gradient(QPointF(25, 25), QPointF(0, 0));
    gradient.setColorAt(0, QColor(QStringLiteral("#F1ECFF")));
    gradient.setColorAt(1, Qt::white);
    painter->setBrush(gradient);
    const QRect box(r.x() + r.width() - 20, r.y() - 5, 25, 15);
    const int kind = loadData()->outputType;

    if (state == RunState::Online) {
        const QVariant value = loadData()->onlineValue;
        if (kind == Category::LOGIC_IO) {
            painter->drawRect(box);
            painter->drawText(QPointF(box.x() + 5, box.y() + 10), QString::number(int(value.toBool())));
        } else {
            QString text;
            int perCharacter = 5;
            int textRight = 40;
            if (kind == Category::WORD_IO) {
                text = QString::number(value.toLongLong());
                perCharacter = 4;
                textRight = 20;
            } else if (kind == Category::ANALOG_IO) {
                text = QString::number(value.toDouble(), 'g', 6);
            } else {
                text = QString::number(value.toLongLong());
            }
            // The box widens with the text: "12345" makes it 25 + 4 * 5 = 45 pixels wide for a
            // word and 50 for other numbers, which get 5 pixels per character.
            painter->drawRect(box.adjusted(0, 0, perCharacter * text.size(), 0));
            painter->drawText(box.adjusted(5, 0, textRight, 0), Qt::AlignLeft, text);
        }
        const int status = loadData()->onlineToggle;
        // The small square in the corner of the box shows the online status: red for 1, blue for 2
        // and grey for anything else.
        const QColor mark = status == 1 ? Qt::red : status == 2 ? Qt::blue : Qt::gray;
        painter->setPen(mark);
        painter->setBrush(mark);
        painter->drawRect(QRect(r.x() + r.width() - 20, r.y() - 5, 4, 4));
        return;
    }

    // Filled with zeros first, so the text reads as empty if the engine writes nothing.
    char buffer[ValueTextSize] = {};
    fbd_get_blockvalue(quint16(blockNo()), buffer);
    const QString text = QString::fromLatin1(buffer);
    const int length = text.size();
    if (kind == Category::LOGIC_IO) {
        painter->drawRect(box);
        painter->drawText(QPointF(box.x() + 5, box.y() + 10), text);
    } else if (kind == Category::WORD_IO) {
        painter->drawRect(box.adjusted(0, 0, 4 * length, 0));
        painter->drawText(box.adjusted(5, 0, 4 * length, 0), Qt::AlignLeft, text);
    } else {
        // Other kinds also get 10 pixels on the left: five characters give 10 + 25 + 25 = 60
        // pixels. The text starts 5 pixels inside that edge, and liveValueRect allows for the
        // wider box.
        painter->drawRect(box.adjusted(-10, 0, 5 * length, 0));
        painter->drawText(box.adjusted(-5, 0, 5 * length, 0), Qt::AlignLeft, text);
    }
}
