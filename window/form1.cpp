// Form1's layout: the controls, their places, the tab order, the Load event,
// enabling the range controls and the window's show and close.
#include "form1.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <cmath>

#include "controls.h"
#include "frame_index_model.h"
#include "long_operation.h"
#include "media_player.h"
#include "overwrite_check.h"
#include "pictures.h"
#include "settings.h"
#include "spin_control.h"
#include "texts.h"
#include "twips.h"

#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

namespace {

// The panes ask for this family; fonts-ipafont-gothic provides its stand-in.
const QString kPaneFontFamily = QStringLiteral("ＭＳ ゴシック");
const QString kPaneFontSubstitute = QStringLiteral("IPAGothic");
// Set at 9 points on the window in buildControls; every control without a font of its own inherits
// it.
const QString kWindowFontFamily = QStringLiteral("IPAPGothic");

// Returns w unchanged, so a new control can be named inside the expression that creates it, as in
// named(new QLabel(...), "Label4").
template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Paints one colour role of a control white.
void paintWhite(QWidget* w, QPalette::ColorRole role) {
    // palette() hands back a copy, so the changed role takes effect only once the copy is set back
    // on the control.
    QPalette pal = w->palette();
    pal.setColor(role, Qt::white);
    w->setPalette(pal);
}

// Plain text, an alignment and, when asked, the single-line border.
template <typename L>
L* setUpLabel(L* label, Qt::Alignment align, bool border) {
    // Plain text keeps a caption from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align);
    // Without a border the label keeps its default frame style.
    if (border) label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

// A white label also needs autoFillBackground, since without it the Window role set by paintWhite
// is never painted behind the text.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, bool white, bool border,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = setUpLabel(named(new QLabel(text, parent), name), align, border);
    label->setWordWrap(true);  // a caption wider than its label goes on in the next line
    if (white) {
        label->setAutoFillBackground(true);
        paintWhite(label, QPalette::Window);
    }
    return label;
}

// A boxed, right-aligned frame label that emits clicked; the range rows use it for the start and
// end frame numbers.
ClickLabel* makeFrameLabel(QWidget* parent, const char* name) {
    auto* label =
        setUpLabel(named(new ClickLabel(parent), name), Qt::AlignRight | Qt::AlignVCenter, true);
    label->setToolTip(texts::kTipFrameLabel);
    return label;
}

// The icon size comes from the picture itself, so each button shows its picture at that picture's
// logical size; the Button role is painted white.
QPushButton* makePictureButton(QWidget* parent, const char* name, pictures::Picture picture,
                               const QString& tip) {
    auto* button = named(new QPushButton(parent), name);
    button->setIcon(pictures::icon(picture));
    const int size = pictures::logicalSize(picture);
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    paintWhite(button, QPalette::Button);
    return button;
}

// A time label: one line, never wrapped.
QLabel* makeTimeLabel(QWidget* parent, const char* name) {
    // Centred and boxed, like the frame labels beside it.
    return setUpLabel(named(new OneLineLabel(parent), name), Qt::AlignCenter, true);
}

QPlainTextEdit* makePane(QWidget* parent, const char* name) {
    // With tab-changes-focus, Tab moves to the next control in the chain applyTabOrder builds
    // instead of typing a tab into the pane.
    auto* pane = named(new QPlainTextEdit(parent), name);
    pane->setTabChangesFocus(true);
    return pane;
}

// The pane font, a half point smaller at a time until `lines` lines fit the
// pane's height.
QFont fitLines(QFont font, const QPlainTextEdit* pane, int lines) {
    // The usable height is the pane's height less its frame on both sides and the document margin
    // on both sides, rounded up; for example, a height of 105 with frame 1 and margin 1 leaves 105
    // - 2 - 2 = 101.
    const int room = pane->height() - 2 * pane->frameWidth() -
                     2 * static_cast<int>(std::ceil(pane->document()->documentMargin()));
    // With 8 lines and 101 to fill, a font 13 high needs 104 and is shrunk by half points until 8
    // lines fit; the loop stops at 6 points even if they still do not fit.
    while (QFontMetrics(font).height() * lines > room && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

// The two frames draw their border through the middle of the caption, as the
// controls placed inside them expect, and the caption over it.
const QString kFrameStyle = QStringLiteral(
    "QGroupBox { border: 2px groove palette(mid); border-radius: 0px; margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
    " padding: 0px 1px; background-color: palette(window); }");

// The line count the info pane's font is fitted to, and with it the tag pane's font.
constexpr int kInfoPaneLines = 8;
// How often the progress bar follows a long operation.
constexpr int kProgressIntervalMs = 40;

}  // namespace

// CustomizeWindowHint turns off the default title-bar buttons, so only the hints listed appear:
// title, system menu, minimise and close, with no maximise; setFixedSize in buildControls keeps
// the size fixed as well.
Form1::Form1(player::MediaPlayer* player, Form1Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_player(player),
      m_fs(options.fileSystem ? options.fileSystem : &analysis::realFileSystem()),
      m_settingsPath(options.settingsPath),
      m_settingsReadPath(options.settingsReadPath) {
    // An empty settings path takes both paths from the default location and replaces any read path
    // that was passed in.
    if (m_settingsPath.isEmpty()) {
        const SettingsLocation where = defaultSettingsLocation();
        m_settingsPath = where.writePath;
        m_settingsReadPath = where.readPath;
    }
    // A settings path given without a read path is read from as well as written to.
    if (m_settingsReadPath.isEmpty()) m_settingsReadPath = m_settingsPath;
    // Before any font of the panes is made.
    QFont::insertSubstitution(kPaneFontFamily, kPaneFontSubstitute);
    // Started before any analysis can run, so the first request to yield already has a clock to
    // measure against.
    m_yieldClock.start();
    // The controls must exist before the tab order, the player connection and the set-up steps
    // that hook into them; load runs last so the settings it reads find every control and action
    // in place.
    buildControls();
    applyTabOrder();
    connect(m_player, &player::MediaPlayer::stateChanged, this, &Form1::mediaPlayer1StateChange);
    setUpOperations();
    setUpStrip();
    setUpKeys();
    setUpEdits();
    setUpStripMenu();
    load();
}

// A running operation is stopped before the file systems it uses go.
Form1::~Form1() { m_operation.reset(); }

// Log lines of the operation go to the log pane through mes_out, the timer updates the bar during
// a run, and Escape cancels; the shortcut starts disabled and acts anywhere in the window.
void Form1::setUpOperations() {
    m_operation = std::make_unique<LongOperation>();
    connect(m_operation.get(), &LongOperation::logLine, this, &Form1::mes_out);
    // Parented to the window, so it is deleted with it.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &Form1::showOperationProgress);
    m_cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_cancelKey->setContext(Qt::WindowShortcut);
    m_cancelKey->setEnabled(false);
    connect(m_cancelKey, &QShortcut::activated, m_operation.get(), &LongOperation::cancel);
}

void Form1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(texts::kWindowTitle);
    setWindowIcon(pictures::windowIcon());
    // Positions and sizes are in 1/1440 inch and converted by px; place takes left, top, width,
    // height, so Label4 starts at 1800, just past Command1's 120 + 1575.
    setFixedSize(px(6285), px(6900));
    // The window's own font for every control without one: a proportional
    // Japanese family at 9 points, so the captions fit their places.
    QFont windowFont(kWindowFontFamily, 9);
    setFont(windowFont);

    // Top row and panes.
    Command1 = named(new QPushButton(texts::kCommand1, this), "Command1");
    place(Command1, 120, 120, 1575, 495);
    Label4 = makeLabel(this, "Label4", texts::kLabel4, true, true);
    place(Label4, 1800, 120, 975, 495);
    // The one control that takes drops; the loop further down makes every other direct child
    // refuse them.
    Text3 = named(new DropLineEdit(this), "Text3");
    place(Text3, 2760, 120, 3375, 270);
    Text3->setToolTip(texts::kTipText3);
    Text3->setAcceptDrops(true);
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    place(ProgressBar1, 2760, 360, 3375, 255);
    // A percentage: 0 to 100 with no text, filled by setProgress and the long operations.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label5 = makeLabel(this, "Label5", texts::kLabel5, false, false);
    place(Label5, 120, 840, 1455, 255);

    QFont paneFont(kPaneFontFamily, 9);
    // The style hint asks any fallback font to be fixed-pitch, so the info pane's columns stay
    // aligned.
    paneFont.setStyleHint(QFont::TypeWriter);
    paneFont.setWeight(QFont::Normal);
    Text1 = makePane(this, "Text1");
    place(Text1, 120, 1080, 3255, 1575);
    Text4 = makePane(this, "Text4");
    place(Text4, 120, 2640, 3255, 615);
    // fitLines reads the margin and frame width set in this loop, so the font is fitted only after
    // it has run.
    for (QPlainTextEdit* pane : {Text1, Text4}) {
        pane->document()->setDocumentMargin(1);
        pane->setFrameStyle(QFrame::Box | QFrame::Plain);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The info pane's eight lines decide the font of both panes.
    paneFont = fitLines(paneFont, Text1, kInfoPaneLines);
    Text1->setFont(paneFont);
    Text4->setFont(paneFont);
    Label3 = makeLabel(this, "Label3", texts::kLabel3, false, false);
    place(Label3, 3480, 840, 735, 255);
    Text2 = makePane(this, "Text2");
    place(Text2, 3480, 1080, 2655, 2175);
    // The log always shows its vertical bar, so the text does not rewrap when the log first
    // overflows.
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The frame index keeps each frame's byte position in its model even though the view is never
    // shown.
    ListView2 = named(new QTreeView(this), "ListView2");
    place(ListView2, 4920, 840, 735, 735);
    m_frameIndex = new FrameIndexModel(this);
    ListView2->setRootIsDecorated(false);
    ListView2->setUniformRowHeights(true);
    ListView2->setModel(m_frameIndex);
    ListView2->hide();

    // The operations frame; its controls are placed from its top-left corner.
    Frame1 = named(new QGroupBox(texts::kFrame1, this), "Frame1");
    place(Frame1, 120, 3360, 6015, 1335);
    Frame1->setStyleSheet(kFrameStyle);
    Label2 = makeLabel(Frame1, "Label2", texts::kLabel2, true, true, Qt::AlignCenter);
    place(Label2, 120, 240, 3015, 255);
    Command4 = named(new QPushButton(texts::kCommand4, Frame1), "Command4");
    place(Command4, 120, 600, 615, 255);
    Label9 = makeFrameLabel(Frame1, "Label9");
    place(Label9, 720, 600, 1095, 255);
    UpDown3 = named(new SpinControl(Frame1), "UpDown3");
    place(UpDown3, 1800, 600, 240, 255);
    Label7 = makeTimeLabel(Frame1, "Label7");
    place(Label7, 2160, 600, 975, 255);
    Command5 = named(new QPushButton(texts::kCommand5, Frame1), "Command5");
    place(Command5, 120, 960, 615, 255);
    Label10 = makeFrameLabel(Frame1, "Label10");
    place(Label10, 720, 960, 1095, 255);
    UpDown4 = named(new SpinControl(Frame1), "UpDown4");
    place(UpDown4, 1800, 960, 240, 255);
    Label8 = makeTimeLabel(Frame1, "Label8");
    place(Label8, 2160, 960, 975, 255);

    using pictures::Picture;
    Command7 = makePictureButton(Frame1, "Command7", Picture::PlayFromStart, texts::kTipCommand7);
    place(Command7, 3240, 480, 375, 375);
    // Shares Command7's place and starts hidden, so only one of the two shows at a time.
    Command2 = makePictureButton(Frame1, "Command2", Picture::Stop, texts::kTipCommand2);
    place(Command2, 3240, 480, 375, 375);
    Command2->hide();
    Command8 = makePictureButton(Frame1, "Command8", Picture::PlayRange, texts::kTipCommand8);
    place(Command8, 3600, 480, 375, 375);
    Command10 =
        makePictureButton(Frame1, "Command10", Picture::PlayBeforeEnd, texts::kTipCommand10);
    place(Command10, 3240, 840, 375, 375);
    Command11 = makePictureButton(Frame1, "Command11", Picture::PlayAfterEnd, texts::kTipCommand11);
    place(Command11, 3600, 840, 375, 375);
    Command9 = makePictureButton(Frame1, "Command9", Picture::LiftLimits, texts::kTipCommand9);
    place(Command9, 4080, 600, 375, 375);
    Command6 = makePictureButton(Frame1, "Command6", Picture::Extract, texts::kTipCommand6);
    place(Command6, 4560, 480, 615, 615);
    Command3 = makePictureButton(Frame1, "Command3", Picture::Replace, texts::kTipCommand3);
    place(Command3, 5280, 480, 615, 615);

    // The direct-entry boxes lie on the window, above the frame.
    Text5 = named(new QLineEdit(this), "Text5");
    // The two entry boxes overlap here; openEntryBox moves whichever one is opened into place.
    place(Text5, 2280, 720, 1095, 270);
    Text6 = named(new QLineEdit(this), "Text6");
    place(Text6, 1920, 720, 1095, 270);
    for (QLineEdit* box : {Text5, Text6}) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->hide();
        // Raised above their siblings so an open box is drawn over the frame and its labels; the
        // event filter sees their keys before the box does.
        box->raise();
        box->installEventFilter(this);
    }

#ifdef SPLICORA_HAS_PLAYER_VIEW
    // The player's own view, built around the same MediaPlayer the window follows.
    MediaPlayer1 = new player::PlayerView(m_player, this);
#else
    // Without the player view, a plain sunken frame holds MediaPlayer1's place so the layout and
    // the tab order still have a widget there.
    auto* playerFrame = new QFrame(this);
    playerFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    MediaPlayer1 = playerFrame;
#endif
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    place(MediaPlayer1, 120, 4680, 5970, 1095);

    Frame2 = named(new QGroupBox(texts::kFrame2, this), "Frame2");
    place(Frame2, 120, 5880, 3135, 855);
    Frame2->setStyleSheet(kFrameStyle);
    Check1 = named(new CheckBox(texts::kCheck1, Frame2), "Check1");
    place(Check1, 240, 240, 2655, 255);
    Check2 = named(new CheckBox(texts::kCheck2, Frame2), "Check2");
    place(Check2, 240, 480, 2775, 255);
    // Empty here; load fills it with the about text.
    Label6 = makeLabel(this, "Label6", QString(), true, false, Qt::AlignLeft | Qt::AlignTop);
    place(Label6, 3360, 6000, 2655, 615);
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, Label4, Label5, Label3, Label2,
                                                      Command4, Command5, Check1, Check2}) {
        fitCaption(w);
    }

    // Only the path box takes drops.
    auto* dropRefuser = new DropRefuser(this);
    // Only the window's direct children are watched, the two frames among them.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != Text3) dropRefuser->watch(w);
    }

    connect(Command1, &QPushButton::clicked, this, &Form1::command1Click);
    connect(Text3, &DropLineEdit::dropped, this, &Form1::text3Drop);
    connect(UpDown3, &SpinControl::changed, this, &Form1::upDown3Change);
    connect(UpDown4, &SpinControl::changed, this, &Form1::upDown4Change);
    connect(Label9, &ClickLabel::clicked, this, &Form1::label9Click);
    connect(Label10, &ClickLabel::clicked, this, &Form1::label10Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::command4Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::command5Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::command7Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::command2Click);
    connect(Command8, &QPushButton::clicked, this, &Form1::command8Click);
    connect(Command10, &QPushButton::clicked, this, &Form1::command10Click);
    connect(Command11, &QPushButton::clicked, this, &Form1::command11Click);
    connect(Command9, &QPushButton::clicked, this, &Form1::command9Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::command6Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::command3Click);
}

void Form1::applyTabOrder() {
    // The tab order as listed, including controls that are hidden or disabled at the time.
    const QList<QWidget*> order = {Command1, Text1,     Text3,    Text2,    MediaPlayer1, Command4,
                                   Command5, Command2,  Command8, Command7, Command6,     Command3,
                                   UpDown3,  UpDown4,   Command9, Text4,    Command10,    Text5,
                                   Text6,    Command11, Check1,   Check2};
    // A control that takes no focus itself (the player's strip) stands for its
    // own controls that do.
    QList<QWidget*> chain;
    for (QWidget* w : order) {
        // A control whose policy includes the Tab bit joins the chain itself and none of its
        // children are looked at.
        if (w->focusPolicy() & Qt::TabFocus) {
            chain << w;
            continue;
        }
        // Otherwise every descendant that takes Tab focus joins in the order findChildren returns
        // them, so the player's strip brings its own buttons into the chain.
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus) chain << child;
        }
    }
    // Links each control to the next one; a chain of one control or none sets nothing.
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// The Load event.
void Form1::load() {
    // The frame index's first column is made 1000 twips wide.
    ListView2->header()->resizeSection(0, px(1000));
    m_frameIndex->setHeader(texts::kListHeader);
    Text1->setPlainText(QString());
    Text2->setPlainText(QString());
    Text4->setPlainText(QString());
    // Credit line, a blank line, the address line.
    const QString about = texts::kAboutCredit + QStringLiteral("\r\n\r\n") + texts::kAboutAddress +
                          QStringLiteral("\r\n");
    // The about text is built with CR LF line ends and shown with LF, giving the credit, a blank
    // line, the address and a final line end.
    Label6->setText(QString(about).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_playing = 0;
    // The range controls are disabled before the settings are read, since no file is analysed yet.
    mukou();
    readSettingsFile();
}

// mukou and yuukou: the controls that need an analysed file, in this order.
void Form1::mukou() {
    // The twelve controls that need an analysed file: both spin controls, the two take-position
    // buttons and every preview, stop, cut and write-back button; the entry boxes are not among
    // them.
    for (QWidget* w : {static_cast<QWidget*>(UpDown3), static_cast<QWidget*>(UpDown4),
                       static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5),
                       static_cast<QWidget*>(Command2), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(Command8), static_cast<QWidget*>(Command6),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command10),
                       static_cast<QWidget*>(Command11), static_cast<QWidget*>(Command9)}) {
        w->setEnabled(false);
    }
}

void Form1::yuukou() {
    for (QWidget* w : {static_cast<QWidget*>(UpDown3), static_cast<QWidget*>(UpDown4),
                       static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5),
                       static_cast<QWidget*>(Command2), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(Command8), static_cast<QWidget*>(Command6),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command10),
                       static_cast<QWidget*>(Command11), static_cast<QWidget*>(Command9)}) {
        // Command2 is enabled too, even though it stays hidden until it takes Command7's place.
        w->setEnabled(true);
    }
    // A new analysis: its range on the strip, and its own stream model for
    // typed times.
    m_timeModel.reset();
    showRangeOnStrip();
}

// The Unload event.
void Form1::closeEvent(QCloseEvent* event) {
    // A running analysis sees this at its next step and stops; a running
    // cut or write-back stops writing, and leaves nothing behind.
    m_closing = true;
    // m_closing is set first, so an analysis asking shouldStop stops at its next step, while
    // cancel stops a running cut or write-back.
    m_operation->cancel();
    // The settings are written before the window closes, whether an operation was running or not.
    writeSettingsFile();
    event->accept();
}

void Form1::showEvent(QShowEvent* event) {
    // A window shown again after a close clears the flag, so a later analysis is not stopped at
    // its first step.
    m_closing = false;
    QWidget::showEvent(event);
}

}  // namespace splicora::window
