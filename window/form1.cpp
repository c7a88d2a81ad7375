#include "form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "controls.h"
#include "dialogs.h"
#include "frame_index_model.h"
#include "media_player.h"
#include "pictures.h"
#include "range_rules.h"
#include "settings.h"
#include "spin_control.h"
#include "texts.h"

#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

namespace {

// Positions and sizes are given in 1/1440 inch; 15 of them make one pixel at
// 96 dots per inch, and Qt scales the pixels for other densities.
constexpr int kTwipsPerPixel = 15;
int px(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}
void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

constexpr qint64 kYieldIntervalNs = 5'000'000;  // 5 ms
constexpr int kEnterKey = 13;

// The panes ask for this family; fonts-ipafont-gothic provides its stand-in.
const QString kPaneFontFamily = QStringLiteral("ＭＳ ゴシック");
const QString kPaneFontSubstitute = QStringLiteral("IPAGothic");
const QString kWindowFontFamily = QStringLiteral("IPAPGothic");

template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Paints one colour role of a control white.
void paintWhite(QWidget* w, QPalette::ColorRole role) {
    QPalette pal = w->palette();
    pal.setColor(role, Qt::white);
    w->setPalette(pal);
}

// Plain text, an alignment and, when asked, the single-line border.
template <typename L>
L* setUpLabel(L* label, Qt::Alignment align, bool border) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align);
    if (border) label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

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

ClickLabel* makeFrameLabel(QWidget* parent, const char* name) {
    auto* label =
        setUpLabel(named(new ClickLabel(parent), name), Qt::AlignRight | Qt::AlignVCenter, true);
    label->setToolTip(texts::kTipFrameLabel);
    return label;
}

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

QPlainTextEdit* makePane(QWidget* parent, const char* name) {
    auto* pane = named(new QPlainTextEdit(parent), name);
    pane->setTabChangesFocus(true);
    return pane;
}

}  // namespace

Form1::Form1(player::MediaPlayer* player, Form1Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_player(player),
      m_fs(options.fileSystem ? options.fileSystem : &analysis::realFileSystem()),
      m_settingsPath(options.settingsPath.isEmpty() ? defaultSettingsPath()
                                                    : options.settingsPath) {
    // Before any font of the panes is made.
    QFont::insertSubstitution(kPaneFontFamily, kPaneFontSubstitute);
    m_yieldClock.start();
    buildControls();
    applyTabOrder();
    connect(m_player, &player::MediaPlayer::stateChanged, this, &Form1::mediaPlayer1StateChange);
    load();
}

Form1::~Form1() = default;

void Form1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(texts::kWindowTitle);
    setWindowIcon(pictures::windowIcon());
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
    Text3 = named(new DropLineEdit(this), "Text3");
    place(Text3, 2760, 120, 3375, 270);
    Text3->setToolTip(texts::kTipText3);
    Text3->setAcceptDrops(true);
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    place(ProgressBar1, 2760, 360, 3375, 255);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label5 = makeLabel(this, "Label5", texts::kLabel5, false, false);
    place(Label5, 120, 840, 1455, 255);

    QFont paneFont(kPaneFontFamily, 9);
    paneFont.setStyleHint(QFont::TypeWriter);
    paneFont.setWeight(QFont::Normal);
    Text1 = makePane(this, "Text1");
    place(Text1, 120, 1080, 3255, 1575);
    Text4 = makePane(this, "Text4");
    place(Text4, 120, 2640, 3255, 615);
    for (QPlainTextEdit* pane : {Text1, Text4}) {
        pane->setFont(paneFont);
        pane->document()->setDocumentMargin(1);
        pane->setFrameStyle(QFrame::Box | QFrame::Plain);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    Label3 = makeLabel(this, "Label3", texts::kLabel3, false, false);
    place(Label3, 3480, 840, 735, 255);
    Text2 = makePane(this, "Text2");
    place(Text2, 3480, 1080, 2655, 2175);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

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
    Label2 = makeLabel(Frame1, "Label2", texts::kLabel2, true, true, Qt::AlignCenter);
    place(Label2, 120, 240, 3015, 255);
    Command4 = named(new QPushButton(texts::kCommand4, Frame1), "Command4");
    place(Command4, 120, 600, 615, 255);
    Label9 = makeFrameLabel(Frame1, "Label9");
    place(Label9, 720, 600, 1095, 255);
    UpDown3 = named(new SpinControl(Frame1), "UpDown3");
    place(UpDown3, 1800, 600, 240, 255);
    Label7 = makeLabel(Frame1, "Label7", QString(), false, true, Qt::AlignCenter);
    place(Label7, 2160, 600, 975, 255);
    Command5 = named(new QPushButton(texts::kCommand5, Frame1), "Command5");
    place(Command5, 120, 960, 615, 255);
    Label10 = makeFrameLabel(Frame1, "Label10");
    place(Label10, 720, 960, 1095, 255);
    UpDown4 = named(new SpinControl(Frame1), "UpDown4");
    place(UpDown4, 1800, 960, 240, 255);
    Label8 = makeLabel(Frame1, "Label8", QString(), false, true, Qt::AlignCenter);
    place(Label8, 2160, 960, 975, 255);

    using pictures::Picture;
    Command7 = makePictureButton(Frame1, "Command7", Picture::PlayFromStart, texts::kTipCommand7);
    place(Command7, 3240, 480, 375, 375);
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
    place(Text5, 2280, 720, 1095, 270);
    Text6 = named(new QLineEdit(this), "Text6");
    place(Text6, 1920, 720, 1095, 270);
    for (QLineEdit* box : {Text5, Text6}) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->hide();
        box->raise();
        box->installEventFilter(this);
    }

#ifdef SPLICORA_HAS_PLAYER_VIEW
    MediaPlayer1 = new player::PlayerView(m_player, this);
#else
    auto* playerFrame = new QFrame(this);
    playerFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    MediaPlayer1 = playerFrame;
#endif
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    place(MediaPlayer1, 120, 4680, 5970, 1095);

    Frame2 = named(new QGroupBox(texts::kFrame2, this), "Frame2");
    place(Frame2, 120, 5880, 3135, 855);
    Check1 = named(new CheckBox(texts::kCheck1, Frame2), "Check1");
    place(Check1, 240, 240, 2655, 255);
    Check2 = named(new CheckBox(texts::kCheck2, Frame2), "Check2");
    place(Check2, 240, 480, 2775, 255);
    Label6 = makeLabel(this, "Label6", QString(), true, false, Qt::AlignLeft | Qt::AlignTop);
    place(Label6, 3360, 6000, 2655, 615);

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
    const QList<QWidget*> order = {Command1, Text1,     Text3,    Text2,    MediaPlayer1, Command4,
                                   Command5, Command2,  Command8, Command7, Command6,     Command3,
                                   UpDown3,  UpDown4,   Command9, Text4,    Command10,    Text5,
                                   Text6,    Command11, Check1,   Check2};
    // A control that takes no focus itself (the player's strip) stands for its
    // own controls that do.
    QList<QWidget*> chain;
    for (QWidget* w : order) {
        if (w->focusPolicy() & Qt::TabFocus) {
            chain << w;
            continue;
        }
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus) chain << child;
        }
    }
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// The Load event.
void Form1::load() {
    ListView2->header()->resizeSection(0, px(1000));
    m_frameIndex->setHeader(texts::kListHeader);
    Text1->setPlainText(QString());
    Text2->setPlainText(QString());
    Text4->setPlainText(QString());
    // Credit line, a blank line, the address line.
    const QString about = texts::kAboutCredit + QStringLiteral("\r\n\r\n") + texts::kAboutAddress +
                          QStringLiteral("\r\n");
    Label6->setText(QString(about).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_playing = 0;
    mukou();
    readSettingsFile();
}

// Reads the settings file. The four values are read first; they are then
// applied in order, and the first value refused stops the rest, silently.
void Form1::readSettingsFile() {
    const std::optional<SettingsValues> v = readSettings(m_settingsPath, *m_fs);
    if (!v) return;
    if (!Check1->setValue(v->check1)) return;
    if (!Check2->setValue(v->check2)) return;
    const int top = px(v->top);
    move(pos().x(), top);
    move(px(v->left), top);
    moveOntoScreen();
}

void Form1::writeSettingsFile() {
    SettingsValues v;
    v.check1 = static_cast<int16_t>(Check1->value());
    v.check2 = static_cast<int16_t>(Check2->value());
    v.top = pos().y() * kTwipsPerPixel;
    v.left = pos().x() * kTwipsPerPixel;
    // The window closes whether or not the file could be written.
    writeSettings(m_settingsPath, v, *m_fs);
}

// A window restored to a place that lies off every screen (a screen that has
// since gone) is brought back onto the nearest one.
void Form1::moveOntoScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect frame(pos(), frameSize());
    for (QScreen* s : screens) {
        if (s->availableGeometry().intersects(frame)) return;
    }
    QScreen* nearest = screens.first();
    qint64 best = -1;
    const QPoint centre = frame.center();
    for (QScreen* s : screens) {
        const QRect g = s->availableGeometry();
        const qint64 dx = std::max<qint64>({g.left() - centre.x(), 0, centre.x() - g.right()});
        const qint64 dy = std::max<qint64>({g.top() - centre.y(), 0, centre.y() - g.bottom()});
        const qint64 d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
            best = d;
            nearest = s;
        }
    }
    const QRect g = nearest->availableGeometry();
    const int x =
        std::clamp(frame.left(), g.left(), std::max(g.left(), g.right() - frame.width() + 1));
    const int y =
        std::clamp(frame.top(), g.top(), std::max(g.top(), g.bottom() - frame.height() + 1));
    move(x, y);
}

// The Unload event.
void Form1::closeEvent(QCloseEvent* event) {
    // A running analysis sees this at its next step and stops.
    m_closing = true;
    writeSettingsFile();
    event->accept();
}

void Form1::showEvent(QShowEvent* event) {
    m_closing = false;
    QWidget::showEvent(event);
}

QString Form1::paneText(const QPlainTextEdit* pane) {
    return pane->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

// mes_out: the line goes after the last character of the log, whatever the
// user typed or selected there, and the caret ends after it.
void Form1::mes_out(const QString& line) {
    QTextCursor cursor = Text2->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    Text2->setTextCursor(cursor);
    Text2->insertPlainText(line + QStringLiteral("\r\n"));
}

void Form1::mesOut(const std::string& line) { mes_out(QString::fromStdString(line)); }

QPlainTextEdit* Form1::pane(analysis::Pane p) const {
    return p == analysis::Pane::Info ? Text1 : Text4;
}

// A pane's text becomes its text followed by the new text.
void Form1::appendPane(analysis::Pane p, const std::string& text) {
    QPlainTextEdit* target = pane(p);
    target->setPlainText(target->toPlainText() + QString::fromStdString(text));
}

void Form1::clearTexts() {
    Text1->setPlainText(QString());
    Text2->setPlainText(QString());
    Text4->setPlainText(QString());
}

QLabel* Form1::captionLabel(analysis::Caption label) const {
    switch (label) {
        case analysis::Caption::Label7:
            return Label7;
        case analysis::Caption::Label8:
            return Label8;
        case analysis::Caption::Label9:
            return Label9;
        case analysis::Caption::Label10:
            return Label10;
    }
    return Label7;
}

void Form1::setCaption(analysis::Caption label, const std::string& text) {
    captionLabel(label)->setText(QString::fromStdString(text));
}

void Form1::setProgress(int value) { ProgressBar1->setValue(value); }

void Form1::processEvents() {
    const qint64 now = m_yieldClock.nsecsElapsed();
    if (m_lastYieldNs >= 0 && now - m_lastYieldNs < kYieldIntervalNs) return;
    QCoreApplication::processEvents();
    m_lastYieldNs = m_yieldClock.nsecsElapsed();
}

// mukou and yuukou: the controls that need an analysed file, in this order.
void Form1::mukou() {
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
        w->setEnabled(true);
    }
}

// ---- Loading and analysing -------------------------------------------------

void Form1::kaiseki(const QString& path) {
    if (m_analysing) {
        // Only one analysis at a time: the newest request waits for the
        // running one to end.
        m_pendingPath = path;
        return;
    }
    m_analysing = true;
    QString next = path;
    for (;;) {
        runKaiseki(next);
        if (m_closing || !m_pendingPath) break;
        next = *m_pendingPath;
        m_pendingPath.reset();
    }
    m_pendingPath.reset();
    m_analysing = false;
}

void Form1::runKaiseki(const QString& path) {
    m_headSkip = 0;
    m_lastYieldNs = -1;
    Text3->setText(path);
    Text3->setCursorPosition(0);  // the box shows the path from its beginning
    // Disabled before the player and the file are opened, so that a failure
    // there never leaves the previous file's range controls working on the
    // new path.
    mukou();
    if (!m_player->open(path)) {
        m_mediaSeconds = 0.0;
        clearTexts();
        mes_out(texts::kPlayerCannotOpen + path + u')');
        return;
    }
    m_mediaSeconds = m_player->length();

    analysis::AnalysisResult r = analysis::analyse(path.toStdString(), *this, *m_fs);
    if (r.stopped) return;  // the window is closing
    m_headSkip = r.headSkip;
    if (r.calcSecondsSet) m_calcSeconds = r.calcSeconds;
    if (r.scanned) {
        m_lastFrameLen = r.lastFrameLen;
        m_frameKind = r.frameKind;
        m_frameIndex->setPositions(std::move(r.frameIndex));
    }
    if (!r.complete) return;

    // The finish: seconds per frame first, as the spin controls' change
    // handlers use it.
    const int32_t n = m_frameIndex->count();
    const double length = m_player->length();
    m_secPerFrame = (n > 0 && std::isfinite(length) && length > 0.0) ? length / n : 0.0;
    UpDown3->setMinimum(1);
    UpDown3->setMaximum(n - 1);  // a single frame: the control keeps 1 to 1
    UpDown3->setValue(1);
    Text5->setText(QStringLiteral("1"));
    UpDown4->setMinimum(std::min(2, n));  // a single frame: 1 to 1
    UpDown4->setMaximum(n);
    UpDown4->setValue(n);
    Text6->setText(QString::number(n));
    yuukou();
    if (Check2->value() == 1) m_player->play();
}

// The dialog road.
void Form1::command1Click() {
    if (m_playing != 0) m_player->stop();
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kAudioFilter);
    if (!name || name->isEmpty()) return;
    kaiseki(*name);
}

// The drop road: the first file of the list, checked by its last 4 characters.
void Form1::text3Drop(const QMimeData* data) {
    if (!data || !data->hasUrls()) return;  // dragged text and the like
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return;
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) return;
    const QString last4 = path.right(4).toLower();
    if (last4 == QStringLiteral(".mp2") || last4 == QStringLiteral(".mp3") ||
        last4 == QStringLiteral(".mpa")) {
        kaiseki(path);
        return;
    }
    MessageBox::instance().information(this, texts::kProgramTitle, texts::kNotMpegAudio);
}

// ---- Range selection ---------------------------------------------------------

void Form1::upDown3Change() {
    const int32_t v = UpDown3->value();
    Label9->setText(QString::number(v));
    m_startFrame = v;
    Label7->setText(minuteSecondText(static_cast<double>(m_startFrame) * m_secPerFrame));
}

void Form1::upDown4Change() {
    const int32_t v = UpDown4->value();
    Label10->setText(QString::number(v));
    m_endFrame = v;
    Label8->setText(minuteSecondText(static_cast<double>(m_endFrame) * m_secPerFrame));
}

void Form1::label9Click() {
    // Both labels follow UpDown3: the two spin controls are enabled together.
    if (!UpDown3->isEnabled()) return;
    Text5->show();
    Label9->hide();
    Text5->move(px(840), px(3960));
    Text5->setFocus();
}

void Form1::label10Click() {
    if (!UpDown3->isEnabled()) return;
    Text6->show();
    Label10->hide();
    Text6->move(px(840), px(4320));
    Text6->setFocus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Text5 || watched == Text6)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        int keyAscii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyAscii = kEnterKey;
        } else if (!key->text().isEmpty()) {
            keyAscii = key->text().at(0).unicode();
        }
        if (watched == Text5) {
            text5KeyPress(keyAscii);
        } else {
            text6KeyPress(keyAscii);
        }
        // The key takes its ordinary effect in the box as well.
    }
    return QWidget::eventFilter(watched, event);
}

// An entry is taken on Enter when the whole text is a number in the user's
// locale and its leading value lies within the row's bounds; the value set is
// the whole value, brought into the spin control's range.
void Form1::text5KeyPress(int keyAscii) {
    if (keyAscii != kEnterKey) return;
    const QString t = Text5->text();
    const std::optional<double> number = localeNumber(t);
    if (!number) return;
    const double lead = leadingValue(t);
    const int32_t m = UpDown4->maximum();
    if (!(lead > 0 && lead < m)) return;
    Label9->setText(t);
    UpDown3->setValue(wholeValueInRange(*number, UpDown3->minimum(), UpDown3->maximum()));
    Text5->hide();
    Label9->show();
}

void Form1::text6KeyPress(int keyAscii) {
    if (keyAscii != kEnterKey) return;
    const QString t = Text6->text();
    const std::optional<double> number = localeNumber(t);
    if (!number) return;
    const double lead = leadingValue(t);
    const int32_t m = UpDown4->maximum();
    if (!(lead > 1 && lead <= m)) return;
    Label10->setText(t);
    UpDown4->setValue(wholeValueInRange(*number, UpDown4->minimum(), UpDown4->maximum()));
    Text6->hide();
    Label10->show();
}

namespace {

// The frame at p seconds, at least `least`, rounded down and brought into the
// spin control's range; nothing when there is no length to divide by.
std::optional<int32_t> frameAt(double p, double secPerFrame, int32_t least,
                               const SpinControl& spin) {
    if (!(secPerFrame > 0.0)) return std::nullopt;
    double f = p / secPerFrame;
    if (!(f >= least)) f = least;  // also a position that is not a number
    return wholeValueInRange(std::floor(std::min(f, 4.0e9)), spin.minimum(), spin.maximum());
}

}  // namespace

void Form1::command4Click() {
    const double p = m_player->position();
    Label7->setText(minuteSecondText(p));
    const std::optional<int32_t> frame = frameAt(p, m_secPerFrame, 1, *UpDown3);
    if (!frame) return;
    Label9->setText(QString::number(*frame));
    UpDown3->setValue(*frame);
}

void Form1::command5Click() {
    const double p = m_player->position();
    Label8->setText(minuteSecondText(p));
    const std::optional<int32_t> frame = frameAt(p, m_secPerFrame, 2, *UpDown4);
    if (!frame) return;
    Label10->setText(QString::number(*frame));
    UpDown4->setValue(*frame);
}

// ---- Previews ----------------------------------------------------------------
// Frame k stands for k × sec_per_frame seconds.

void Form1::command7Click() {
    Command2->show();
    Command7->hide();
    const double start = static_cast<double>(m_startFrame) * m_secPerFrame;
    m_player->setSelectionStart(start);
    m_player->setPosition(start);
    m_player->setSelectionEnd(m_mediaSeconds);
    m_player->play();
}

void Form1::command2Click() {
    m_player->stop();
    Command7->show();
    Command2->hide();
}

void Form1::command8Click() {
    m_player->setSelectionStart(static_cast<double>(m_startFrame) * m_secPerFrame);
    m_player->setSelectionEnd(static_cast<double>(m_endFrame) * m_secPerFrame);
    m_player->play();
}

void Form1::command10Click() {
    const double end = static_cast<double>(m_endFrame) * m_secPerFrame;
    m_player->setSelectionStart(end - 3.0);
    m_player->setSelectionEnd(end);
    m_player->play();
}

void Form1::command11Click() {
    // The frame after the end frame is counted in 32 bits, then widened.
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(m_endFrame) + 1u);
    const double from = static_cast<double>(next) * m_secPerFrame;
    m_player->setSelectionStart(from);
    m_player->setPosition(from);
    m_player->setSelectionEnd(from + 3.0);
    m_player->play();
}

void Form1::command9Click() {
    m_player->setSelectionStart(-1.0);
    m_player->setSelectionEnd(m_mediaSeconds);
    m_player->setPosition(0.0);
}

void Form1::mediaPlayer1StateChange(int /*oldState*/, int newState) {
    if (newState == player::MediaPlayer::kPlaying) {
        m_playing = -1;
    } else if (newState == player::MediaPlayer::kStopped) {
        m_playing = 0;
        // Back to the start frame as the label shows it; before any analysis
        // the label holds no number and the position stays where it is.
        if (const std::optional<double> start = localeNumber(Label9->text())) {
            m_player->setPosition(*start * m_secPerFrame);
        }
    }
}

// ---- Cut and replace -------------------------------------------------------

void Form1::command6Click() {
    const std::optional<int32_t> startPos = m_frameIndex->entry(m_startFrame);
    const std::optional<int32_t> endPos = m_frameIndex->entry(m_endFrame);
    if (!startPos || !endPos) {
        mes_out(texts::kNoSuchFrame);
        return;
    }
    cutsplice::ExtractRequest req;
    req.sourcePath = Text3->text().toStdString();
    req.startFrame = m_startFrame;
    req.endFrame = m_endFrame;
    req.startPos = *startPos;
    req.endPos = *endPos;
    req.lastFrameLen = m_lastFrameLen;
    req.check1 = Check1->value();
    req.frameKind = m_frameKind;
    cutsplice::extract(req, *this, *m_fs);
}

void Form1::command3Click() {
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kRecordFilter);
    if (!name || name->isEmpty()) return;
    const cutsplice::ReplaceResult r =
        cutsplice::replaceFromRecord(name->toStdString(), *this, *m_fs);
    // The record's last-frame length holds from now on, however the command ended.
    if (r.recordRead) m_lastFrameLen = r.lastFrameLen;
}

}  // namespace splicora::window
