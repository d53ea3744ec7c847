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
#include "widgetpanel.h"
#include "windowdesign.h"
#include "windowrole.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <limits>
#include <optional>
#include <string_view>

// The pictures are compiled into this static library; nothing else would pull
// their registration into the program.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace diapason {

namespace {

using design::Control;
using design::Kind;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect placeOf(const Control& control)
{
    return {control.place.left, control.place.top, control.place.width, control.place.height};
}

QString picturePath(std::string_view picture)
{
    return QStringLiteral(":/pictures/") + fromUtf8(picture) + QStringLiteral(".svg");
}

Qt::Alignment alignmentOf(const Control& control)
{
    return control.align == design::Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
}

// A colour of the design, or nothing where the colour scheme's stays (or,
// transparent, where nothing is drawn at all).
std::optional<QColor> colourOf(std::uint32_t colour)
{
    if (colour == design::kSystemColour || colour == design::kTransparent) {
        return std::nullopt;
    }
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

void setColour(QWidget& widget, QPalette::ColorRole role, std::optional<QColor> colour)
{
    if (!colour) {
        return;
    }
    QPalette palette = widget.palette();
    palette.setColor(role, *colour);
    widget.setPalette(palette);
}

// The layout is drawn for a font whose line is as high as labelFreq (13 px
// at 96 dpi), in which the widest design caption, labelNote's, fits its
// label. The desktop's own family is kept; only when it is larger than that
// (DejaVu Sans 9 pt has a 14 px line and needs 80 px for "Note A0 à G9") is
// it taken down in size, so that the captions read whole as designed.
constexpr qreal kSmallestPointSize = 6.0;

bool fitsDesign(const QFont& font)
{
    const Control& oneLine = *design::findControl("labelFreq");
    const Control& widest = *design::findControl("labelNote");
    const QFontMetricsF metrics(font);
    return metrics.height() <= oneLine.place.height &&
           metrics.horizontalAdvance(fromUtf8(widest.text)) <= widest.place.width;
}

QFont designFont(QFont font)
{
    while (!fitsDesign(font) && font.pointSizeF() - 0.25 >= kSmallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    return font;
}

// Labels: text on the background picture, cut at the label's fixed size, and
// beneath every other control where they overlap.
QWidget* makeLabel(QWidget* form, const Control& control)
{
    auto* label = new QLabel(form);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignmentOf(control) | Qt::AlignTop);
    label->setText(fromUtf8(control.text));
    setColour(*label, QPalette::WindowText, colourOf(control.textColour));
    return label;
}

QWidget* makeBox(QWidget* form, const Control& control)
{
    auto* box = new QLineEdit(form);
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setAlignment(alignmentOf(control) | Qt::AlignVCenter);
    box->setText(fromUtf8(control.text));
    setColour(*box, QPalette::Text, colourOf(control.textColour));
    setColour(*box, QPalette::Base, colourOf(control.groundColour));
    return box;
}

QWidget* makePictureButton(QWidget* form, const Control& control)
{
    auto* button = new PictureButton(picturePath(control.picture), form);
    button->setCheckable(control.kind == Kind::ToggleButton);
    setColour(*button, QPalette::Button, colourOf(control.groundColour));
    return button;
}

QWidget* makeCheckBox(QWidget* form, const Control& control)
{
    auto* box = new QCheckBox(fromUtf8(control.text), form);
    setColour(*box, QPalette::WindowText, colourOf(control.textColour));
    if (const std::optional<QColor> ground = colourOf(control.groundColour)) {
        // A button fills with its Button colour by default; this box's ground
        // is a window ground of its own, which Fusion leaves alone when
        // drawing the box.
        box->setBackgroundRole(QPalette::Window);
        setColour(*box, QPalette::Window, ground);
        box->setAutoFillBackground(true);
    }
    return box;
}

QWidget* makeControl(QWidget* form, const Control& control)
{
    switch (control.kind) {
    case Kind::TextBox:
        return makeBox(form, control);
    case Kind::Label:
        return makeLabel(form, control);
    case Kind::PictureButton:
    case Kind::ToggleButton:
        return makePictureButton(form, control);
    case Kind::CheckBox:
        return makeCheckBox(form, control);
    case Kind::PresetButton:
        return new PresetButton(fromUtf8(control.text), form);
    }
    return nullptr;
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
        if (m_timer.interval() != design::kTimerIntervalMs) {
            m_timer.setInterval(design::kTimerIntervalMs);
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
          messages(form), pump(form), timer(*form.m_timer1),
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
    installWindowRole();
    registerPictures();
    m_background.load(picturePath(design::kBackgroundPicture));
    // Qualified: QWidget has a windowTitle() of its own.
    setWindowTitle(toQString(diapason::windowTitle(reference)));
    // main() gives the program's icon to every window; reading it again here
    // would only lengthen the start-up.
    if (QApplication::windowIcon().isNull()) {
        setWindowIcon(programIcon());
    }
    resize(design::kClientWidth, design::kClientHeight);
    setFont(designFont(font()));

    // The design texts go in before anything is connected, and the guard is
    // off until Load in any case: building the window converts nothing.
    buildControls();
    // At another A4 the box starts on that A4, as the note box's "A4" would
    // convert there; nothing sounds, nothing being connected yet.
    m_txtFreq->setText(toQString(startFrequency(reference)));
    m_logic = std::make_unique<Logic>(*this, tone, reference);
    connectHandlers();

    m_txtNote->setFocus();
    m_logic->handlers.Form_Load();
}

MainForm::~MainForm() = default;

const Converter& MainForm::converter() const { return m_logic->converter; }

template <typename W>
W* MainForm::built(const char* name) const
{
    W* widget = findChild<W*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT(widget != nullptr);
    return widget;
}

void MainForm::buildControls()
{
    m_optNote = new QButtonGroup(this);
    m_optNote->setObjectName(QStringLiteral("optNote"));
    m_optNote->setExclusive(true);

    // Created in Tab order, so the focus chain needs no reordering.
    for (const Control& control : design::kControls) {
        QWidget* widget = makeControl(this, control);
        widget->setObjectName(fromUtf8(control.name));
        widget->setToolTip(fromUtf8(control.tooltip));
        // A caption names its control to a screen reader, and keeps doing so
        // as the results rewrite it. A box is named by the caption that
        // stands over it at start, and a picture button by what it does.
        if (control.accessibleName != control.text) {
            widget->setAccessibleName(fromUtf8(control.accessibleName));
        }
        widget->setGeometry(placeOf(control));
        if (control.kind == Kind::Label) {
            widget->lower();
        }
        if (control.kind == Kind::PresetButton) {
            // By button index, in the table's order.
            m_optNote->addButton(static_cast<QAbstractButton*>(widget),
                                 static_cast<int>(m_optNote->buttons().size()));
        }
    }

    m_txtNote = built<QLineEdit>("txtNote");
    m_cmdNoteToFreq = built<QPushButton>("cmdNoteToFreq");
    m_labelNote = built<QLabel>("labelNote");
    m_labelFreq = built<QLabel>("labelFreq");
    m_label2 = built<QLabel>("Label2");
    m_chkBemol = built<QCheckBox>("chkBemol");
    m_txtFreq = built<QLineEdit>("txtFreq");
    m_cmdFreqToNote = built<QPushButton>("cmdFreqToNote");
    m_cmdBeep = built<QPushButton>("cmdBeep");
    m_chkboucle = built<QPushButton>("chkboucle");

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(design::kTimerIntervalMs);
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
    connect(m_timer1, &QTimer::timeout, this, [this, &handlers] {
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
