// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainform.h"

#include "converter.h"
#include "handlers.h"
#include "picturebutton.h"
#include "presetbutton.h"
#include "programicon.h"
#include "qtservices.h"
#include "qttext.h"
#include "terminal.h"
#include "widgetpanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <limits>

// The pictures are compiled into this static library; nothing else would pull
// their registration into the program.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace diapason {

namespace {

const QColor kLabelText(0xFF, 0xFF, 0xC0);
const QColor kFlatGround(0x4A, 0x4F, 0x9D);
const QColor kArrowFace(0xE0, 0xE0, 0xE0);

constexpr int kTimerMs = 10;

// The layout is drawn for a font whose line is 13 px high at 96 dpi, in which
// the widest design caption, "Note A0 à G9", fits its 73 px label. The
// desktop's own family is kept; only when it is larger than that (DejaVu Sans
// 9 pt has a 14 px line and needs 80 px) is it taken down in size, so that
// the captions read whole as designed.
constexpr int kDesignLinePx = 13;
constexpr qreal kWidestCaptionPx = 73.0;
constexpr qreal kSmallestPointSize = 6.0;

bool fitsDesign(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.height() <= kDesignLinePx &&
           metrics.horizontalAdvance(QStringLiteral("Note A0 à G9")) <= kWidestCaptionPx;
}

QFont designFont(QFont font)
{
    while (!fitsDesign(font) && font.pointSizeF() - 0.25 >= kSmallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font;
}

struct PresetLook
{
    const char16_t* caption;
    const char16_t* tooltip;
    int left;
    int top;
};

// By button index: read column by column, the six strings from low to high.
constexpr std::array<PresetLook, 6> kPresets = {{
    {u"E", u"mi grave (guitare)", 192, 7},
    {u"A", u"la (guitare)", 192, 27},
    {u"D", u"ré (guitare)", 192, 47},
    {u"G", u"sol (guitare)", 216, 7},
    {u"B", u"si (guitare)", 216, 27},
    {u"E", u"mi aigu (guitare)", 216, 47},
}};
constexpr int kPresetSide = 17;

void setColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

// Labels: text on the background picture, cut at the label's fixed size, and
// beneath every other control where they overlap.
QLabel* makeLabel(QWidget* form, const char* name, const QString& caption, Qt::Alignment align,
                  const QRect& place)
{
    auto* label = new QLabel(form);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(align | Qt::AlignTop);
    label->setText(caption);
    setColour(*label, QPalette::WindowText, kLabelText);
    label->setGeometry(place);
    label->lower();
    return label;
}

QLineEdit* makeBox(QWidget* form, const char* name, const QString& text, const QString& tooltip,
                   const QRect& place)
{
    auto* box = new QLineEdit(form);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setAlignment(Qt::AlignCenter);
    box->setText(text);
    box->setToolTip(tooltip);
    box->setGeometry(place);
    return box;
}

QPushButton* makePictureButton(QWidget* form, const char* name, const char* picture,
                               const QString& tooltip, const QRect& place)
{
    auto* button = new PictureButton(QStringLiteral(":/pictures/") + QLatin1String(picture), form);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tooltip);
    // No caption to read out: the tooltip says what the button does.
    button->setAccessibleName(tooltip);
    button->setGeometry(place);
    return button;
}

// Timer1 as the loop's handlers start and stop it.
class WindowTimer final : public LoopTimer
{
public:
    explicit WindowTimer(QTimer& timer) : m_timer(timer) {}
    // QTimer::start would restart the interval of a running timer and put
    // off a tick that is already due. Woken, the first tick comes at once:
    // the loop's first piece should sound as soon as a typed note does.
    void start() override
    {
        if (!m_timer.isActive()) {
            m_timer.start(0);
        }
    }
    void stop() override { m_timer.stop(); }
    // Before each tick's handler: from the first tick on, the usual pace.
    void ticking()
    {
        if (m_timer.interval() != kTimerMs) {
            m_timer.setInterval(kTimerMs);
        }
    }

private:
    QTimer& m_timer;
};

} // namespace

struct MainForm::Logic
{
    Logic(MainForm& form, ToneOutput& tone, ReferencePitch reference)
        : panel(*form.m_txtNote, *form.m_txtFreq, *form.m_chkBemol, *form.m_chkboucle,
                *form.m_labelFreq, *form.m_labelNote),
          messages(form), pump(form), timer(*form.m_Timer1),
          converter(panel, tone, numbers, messages, reference),
          handlers(converter, panel, tone, pump, timer)
    {
    }

    WidgetPanel panel;
    LocaleNumbers numbers;
    WindowMessageBox messages;
    QtEventPump pump;
    WindowTimer timer;
    Converter converter;
    Handlers handlers;
};

MainForm::MainForm(ToneOutput& tone, ReferencePitch reference, QWidget* parent) : QWidget(parent)
{
    registerPictures();
    m_background.load(QStringLiteral(":/pictures/background.svg"));
    setWindowTitle(toQString(WindowTitle(reference)));
    // main() gives the program's icon to every window; reading it again here
    // would only lengthen the start-up.
    if (QApplication::windowIcon().isNull()) {
        setWindowIcon(programIcon());
    }
    resize(242, 69);
    setFont(designFont(font()));

    // The design texts go in before anything is connected, and the guard is
    // off until Load in any case: building the window converts nothing.
    buildControls();
    m_logic = std::make_unique<Logic>(*this, tone, reference);
    connectHandlers();

    m_txtNote->setFocus();
    m_logic->handlers.Form_Load();
}

MainForm::~MainForm() = default;

const Converter& MainForm::converter() const { return m_logic->converter; }

void MainForm::buildControls()
{
    // Created in Tab order, so the focus chain needs no reordering.
    m_txtNote = makeBox(this, "txtNote", QStringLiteral("A4"),
                        QStringLiteral("A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour l'octave"),
                        {8, 16, 49, 21});
    setColour(*m_txtNote, QPalette::Base, Qt::white);
    // A screen reader names a box by its design caption; the caption above it
    // changes with the results, the name does not.
    m_txtNote->setAccessibleName(QStringLiteral("Note A0 à G9"));

    m_cmdNoteToFreq =
        makePictureButton(this, "cmdNoteToFreq", "arrow-right.svg",
                          QStringLiteral("Convertir la note en fréquence"), {64, 40, 25, 21});
    setColour(*m_cmdNoteToFreq, QPalette::Button, kArrowFace);

    m_labelNote = makeLabel(this, "labelNote", QStringLiteral("Note A0 à G9"), Qt::AlignHCenter,
                            {0, 0, 73, 17});
    m_labelFreq = makeLabel(this, "labelFreq", QStringLiteral("Fréquence"), Qt::AlignHCenter,
                            {80, 0, 89, 13});
    m_Label2 = makeLabel(this, "Label2", QStringLiteral("Hz"), Qt::AlignLeft, {168, 16, 17, 20});

    m_chkBemol = new QCheckBox(QStringLiteral("bémol"), this);
    m_chkBemol->setObjectName(QStringLiteral("chkBemol"));
    m_chkBemol->setToolTip(QStringLiteral("baisser d'un demi ton"));
    setColour(*m_chkBemol, QPalette::WindowText, kLabelText);
    // A button fills with its Button colour by default; this box's ground is
    // a window ground of its own, which Fusion leaves alone when drawing the box.
    m_chkBemol->setBackgroundRole(QPalette::Window);
    setColour(*m_chkBemol, QPalette::Window, kFlatGround);
    m_chkBemol->setAutoFillBackground(true);
    m_chkBemol->setGeometry(8, 40, 53, 25);

    m_txtFreq = makeBox(this, "txtFreq", QStringLiteral("440"),
                        QStringLiteral("fréquence en hertz"), {96, 16, 65, 19});
    m_txtFreq->setAccessibleName(QStringLiteral("Fréquence"));

    m_cmdFreqToNote =
        makePictureButton(this, "cmdFreqToNote", "arrow-left.svg",
                          QStringLiteral("convertir la fréquence en note"), {64, 16, 25, 21});
    setColour(*m_cmdFreqToNote, QPalette::Button, kArrowFace);

    m_cmdBeep = makePictureButton(
        this, "cmdBeep", "loudspeaker.svg",
        QStringLiteral("écouter la note obtenue (HP système de l'ordinateur)"), {96, 48, 25, 17});

    m_chkboucle = makePictureButton(this, "chkboucle", "loop.svg",
                                    QStringLiteral("lecture en boucle"), {136, 48, 25, 17});
    m_chkboucle->setCheckable(true);

    m_optNote = new QButtonGroup(this);
    m_optNote->setObjectName(QStringLiteral("optNote"));
    m_optNote->setExclusive(true);
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        const PresetLook& look = kPresets[i];
        auto* button = new PresetButton(QString::fromUtf16(look.caption), this);
        button->setObjectName(QStringLiteral("optNote%1").arg(i));
        button->setToolTip(QString::fromUtf16(look.tooltip));
        button->setGeometry(look.left, look.top, kPresetSide, kPresetSide);
        m_optNote->addButton(button, static_cast<int>(i));
    }

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setInterval(kTimerMs);
    // Not started: it sleeps until the loop toggle is pushed in, and again
    // from the tick that finds the toggle released.
}

void MainForm::connectHandlers()
{
    Handlers& handlers = m_logic->handlers;
    // textChanged, not textEdited: the program's writes raise Change too.
    connect(m_txtNote, &QLineEdit::textChanged, this, [&handlers] { handlers.txtNote_Change(); });
    connect(m_txtFreq, &QLineEdit::textChanged, this, [&handlers] { handlers.txtFreq_Change(); });
    connect(m_cmdNoteToFreq, &QPushButton::clicked, this,
            [&handlers] { handlers.cmdNoteToFreq_Click(); });
    // toggled, not clicked: a change of the state by the conversion is a Click too.
    connect(m_chkBemol, &QCheckBox::toggled, this, [&handlers] { handlers.chkBemol_Click(); });
    connect(m_cmdFreqToNote, &QPushButton::clicked, this,
            [&handlers] { handlers.cmdFreqToNote_Click(); });
    connect(m_cmdBeep, &QPushButton::clicked, this, [&handlers] { handlers.cmdBeep_Click(); });
    connect(m_optNote, &QButtonGroup::idClicked, this,
            [&handlers](int id) { handlers.optNote_Click(static_cast<std::int16_t>(id)); });
    connect(m_Timer1, &QTimer::timeout, this, [this, &handlers] {
        m_logic->timer.ticking();
        handlers.Timer1_Timer();
    });
    // toggled, not clicked: a screen reader's Toggle pushes it in without a click.
    connect(m_chkboucle, &QPushButton::toggled, this, [&handlers] { handlers.loopToggled(); });
}

void MainForm::paintEvent(QPaintEvent* /*event*/)
{
    // At its natural size from the corner, however large the window is made.
    QPainter painter(this);
    m_background.render(&painter, QRectF(QPointF(0, 0), m_background.defaultSize()));
}

} // namespace diapason
