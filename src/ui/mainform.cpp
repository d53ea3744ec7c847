// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainform.h"

#include "focusannouncer.h"
#include "formlogic.h"
#include "heldinput.h"
#include "picturebutton.h"
#include "presetbutton.h"
#include "programicon.h"
#include "qtservices.h"
#include "qttext.h"
#include "settlingannouncer.h"
#include "widgetpanel.h"
#include "windowdesign.h"
#include "windowrole.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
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

// Where each kind keeps its text and its ground in its palette.
struct ColourRoles
{
    QPalette::ColorRole text;
    QPalette::ColorRole ground;
};

ColourRoles rolesOf(Kind kind)
{
    switch (kind) {
    case Kind::TextBox:
        return {QPalette::Text, QPalette::Base};
    case Kind::Label:
    case Kind::CheckBox:
        return {QPalette::WindowText, QPalette::Window};
    case Kind::PictureButton:
    case Kind::ToggleButton:
    case Kind::PresetButton:
        break;
    }
    return {QPalette::ButtonText, QPalette::Button};
}

QColor toQColor(std::uint32_t colour) { return QColor::fromRgb(static_cast<QRgb>(colour)); }

// The design's colours, each with a text that reads on its ground: a ground
// of the design's own gets its text set beside it, chosen against the colour
// scheme's (a dark scheme's light text on the note box's white would not
// read). A control on the scheme's colours keeps the scheme's pair, and a
// transparent ground is the window's picture, never filled.
void applyColours(QWidget& widget, const Control& control)
{
    if (!design::isColour(control.textColour) && !design::isColour(control.groundColour)) {
        return;
    }
    const ColourRoles roles = rolesOf(control.kind);
    // A text chosen once stays readable when the user switches schemes
    // later, since the ground it was chosen for is the design's own.
    const auto schemeText = static_cast<std::uint32_t>(
        QApplication::palette(&widget).color(roles.text).rgb() & 0xFFFFFFu);
    QPalette palette = widget.palette();
    palette.setColor(roles.text, toQColor(design::textColourOf(control, schemeText)));
    if (design::isColour(control.groundColour)) {
        palette.setColor(roles.ground, toQColor(control.groundColour));
    }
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
    return label;
}

QWidget* makeBox(QWidget* form, const Control& control)
{
    auto* box = new QLineEdit(form);
    box->setMaxLength(design::kBoxMaxLength);
    box->setAlignment(alignmentOf(control) | Qt::AlignVCenter);
    box->setText(fromUtf8(control.text));
    return box;
}

QWidget* makePictureButton(QWidget* form, const Control& control)
{
    const std::string pressed = design::pressedPictureOf(control);
    auto* button = new PictureButton(picturePath(control.picture),
                                     pressed.empty() ? QString() : picturePath(pressed), form);
    button->setCheckable(control.kind == Kind::ToggleButton);
    return button;
}

QWidget* makeCheckBox(QWidget* form, const Control& control)
{
    auto* box = new QCheckBox(fromUtf8(control.text), form);
    if (design::isColour(control.groundColour)) {
        // A button fills with its Button colour by default; this box's ground
        // is a window ground of its own, which Fusion leaves alone when
        // drawing the box.
        box->setBackgroundRole(QPalette::Window);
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

} // namespace

struct MainForm::Logic
{
    Logic(MainForm& window, ReportingToneOutput& tone, ReferencePitch reference)
        : panel(*window.m_txtNote, *window.m_txtFreq, *window.m_chkBemol, *window.m_chkboucle,
                *window.m_labelFreq, *window.m_labelNote),
          messages(window), timer(*window.m_timer1, design::kTimerIntervalMs),
          settle(SettlingAnnouncer::kSettle, [this] { settling.settled(); }),
          settling(announcer, settle), form(panel, tone, numbers, messages, timer, reference),
          held(form, &window)
    {
        form.announceTo(settling);
    }

    WidgetPanel panel;
    LocaleNumbers numbers;
    WindowMessageBox messages;
    QtLoopTimer timer;
    FocusAnnouncer announcer;
    QtSettleTimer settle;
    SettlingAnnouncer settling;
    FormLogic form;
    HeldInput held;
};

MainForm::MainForm(ReportingToneOutput& tone, ReferencePitch reference, QWidget* parent)
    : QWidget(parent)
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
    m_logic = std::make_unique<Logic>(*this, tone, reference);
    forwardEvents();

    m_txtNote->setFocus();
    m_logic->form.load();
}

MainForm::~MainForm() = default;

const Converter& MainForm::converter() const { return m_logic->form.converter(); }

bool MainForm::holding() const { return m_logic->form.holding(); }

bool MainForm::takeNow(Input input, std::function<void()> later)
{
    return m_logic->form.takeNow(input, std::move(later));
}

template <typename W>
W* MainForm::built(std::string_view name) const
{
    W* widget = findChild<W*>(fromUtf8(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT(widget != nullptr);
    return widget;
}

// QAbstractButton's own arrow keys within an exclusive group.
static_assert(design::kPresetArrows == design::PresetArrows::ByPlace);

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
        if (const std::string_view name = givenAccessibleName(control); !name.empty()) {
            widget->setAccessibleName(fromUtf8(name));
        }
        widget->setGeometry(placeOf(control));
        applyColours(*widget, control);
        if (liesBeneath(control)) {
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

void MainForm::forwardEvents()
{
    FormLogic& form = m_logic->form;
    for (const Control& control : design::kControls) {
        QWidget* const widget = built<QWidget>(control.name);
        const std::string_view name = control.name;
        const auto raise = [&form, name](FormEvent event) {
            return [&form, name, event] { form.raise(name, event); };
        };
        if (control.kind == Kind::TextBox) {
            m_logic->held.watchBox(*widget);
        } else if (control.kind != Kind::Label) {
            m_logic->held.watchButton(*widget);
        }
        switch (control.kind) {
        case Kind::TextBox:
            // textChanged, not textEdited: the program's writes raise Change too.
            connect(static_cast<QLineEdit*>(widget), &QLineEdit::textChanged, this,
                    raise(FormEvent::Change));
            break;
        case Kind::CheckBox:
        case Kind::ToggleButton:
            // toggled, not clicked: a change of the state by the conversion is
            // a Click too, and a screen reader's Toggle changes it without one.
            connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::toggled, this,
                    raise(FormEvent::Click));
            break;
        case Kind::PictureButton:
        case Kind::PresetButton:
            connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                    raise(FormEvent::Click));
            break;
        case Kind::Label:
            break;
        }
    }
    connect(m_timer1, &QTimer::timeout, this, [&form] { form.timerTick(); });
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // After the tone that sounds: the loop then ends at its piece's end.
    if (!m_logic->form.closesNow([window = QPointer<MainForm>(this)] {
            if (window != nullptr) {
                window->close();
            }
        })) {
        event->ignore();
        return;
    }
    m_logic->form.close();
    QWidget::closeEvent(event);
}

void MainForm::paintEvent(QPaintEvent* /*event*/)
{
    // At its natural size from the corner, however large the window is made.
    QPainter painter(this);
    m_background.render(&painter, QRectF(QPointF(0, 0), m_background.defaultSize()));
}

} // namespace diapason
