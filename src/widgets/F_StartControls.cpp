#include "widgets/F_Start.h"

#include "app/WindowPosition.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace kl {

namespace {

template <typename Widget>
Widget* place(Widget* widget, const char* name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QFont windowFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    return font;
}

QFont boldFont(double points)
{
    QFont font = windowFont();
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

QLabel* label(QWidget* parent, const QString& text, bool bold)
{
    auto* widget = new QLabel(text, parent);
    if (bold)
        widget->setFont(boldFont(8.25));
    return widget;
}

// The desktop's sans-serif is wider than the type the layout was drawn for;
// a caption that would be cut off takes the family's condensed form.
void narrowWhereCut(QWidget* widget, int needed)
{
    if (needed <= widget->width())
        return;
    QFont font = widget->font();
    font.setStretch(QFont::Condensed);
    widget->setFont(font);
}

// The bold captions share one type, narrowed as far as the widest needs so
// that each stays within its size and clear of the box beside it.
void fitBoldCaptions(const std::vector<std::pair<QLabel*, int>>& captionsAndRoom)
{
    QFont font = boldFont(8.25);
    const auto fits = [&captionsAndRoom](const QFont& candidate) {
        const QFontMetrics metrics(candidate);
        return std::all_of(captionsAndRoom.begin(), captionsAndRoom.end(), [&](const auto& entry) {
            const QString& text = entry.first->text();
            // As the label measures itself.
            const int width =
                std::max(metrics.horizontalAdvance(text),
                         metrics.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignLeft, text).width());
            return width <= entry.second;
        });
    };
    for (int stretch = 100; stretch > QFont::UltraCondensed && !fits(font); --stretch)
        font.setStretch(stretch - 1);
    for (const auto& entry : captionsAndRoom)
        entry.first->setFont(font);
}

void narrowCutCaptions(QWidget* window)
{
    for (auto* label : window->findChildren<QLabel*>())
        narrowWhereCut(label, label->sizeHint().width());
    for (auto* check : window->findChildren<QCheckBox*>())
        narrowWhereCut(check, check->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                  check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                                  check->fontMetrics().horizontalAdvance(check->text()));
    for (auto* button : window->findChildren<QPushButton*>())
        narrowWhereCut(button, button->fontMetrics().horizontalAdvance(button->text()) + 8);
}

} // namespace

void F_Start::fitListToHeight(int room)
{
    // On a low or strongly scaled screen the list gives up rows, so that the
    // buttons and the status line below it stay on the screen.
    constexpr int kDrawnHeight = 565;
    constexpr int kDrawnListHeight = 329;
    constexpr int kFewestListRows = 120;
    const int shrink = std::clamp(kDrawnHeight - room, 0, kDrawnListHeight - kFewestListRows);
    const int change = (kDrawnHeight - shrink) - height();
    if (change == 0)
        return;
    const int listBottom = ListView1->geometry().bottom();
    for (QWidget* widget : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->y() > listBottom)
            widget->move(widget->x(), widget->y() + change);
    }
    ListView1->resize(ListView1->width(), ListView1->height() + change);
    setFixedSize(width(), height() + change);
}

void F_Start::createControls()
{
    setFont(windowFont());
    createSelectionControls();
    createListView();
    createReportControls();
    fitControls();
    setTabOrderChain();
    B_OK->setFocus();
}

// The frame of year, dates and list type above the list.
void F_Start::createSelectionControls()
{
    Frame2 = place(new QGroupBox(this), "Frame2", 4, 4, 477, 111);
    Label1 = place(label(Frame2, QStringLiteral("HHJahr:"), true), "Label1", 4, 12, 52, 14);
    const char* yearNames[] = {"btnJahr(0)", "btnJahr(1)", "btnJahr(2)", "btnJahr(3)"};
    const QString yearCaptions[] = {QStringLiteral("2008"), QStringLiteral("2000"),
                                    QStringLiteral("2000"), QStringLiteral("2000")};
    for (int i = 0; i < 4; ++i) {
        btnJahr[i] = place(new QPushButton(yearCaptions[i], Frame2), yearNames[i],
                           i % 2 == 0 ? 60 : 112, i < 2 ? 12 : 32, 45, 17);
        connect(btnJahr[i], &QPushButton::clicked, this, [this, i] { btnJahr_Click(i); });
    }
    txt_Jahr = place(new QLineEdit(Frame2), "txt_Jahr", 60, 60, 46, 19);
    txt_Jahr->setAlignment(Qt::AlignCenter);
    Frame4 = place(new QFrame(Frame2), "Frame4", 168, 0, 1, 105);
    Frame4->setFrameShape(QFrame::VLine);
    Frame3 = place(new QFrame(Frame2), "Frame3", 40, 48, 425, 5);
    Frame3->setFrameShape(QFrame::HLine);
    Frame3->setFrameShadow(QFrame::Sunken);
    Frame4->setFrameShadow(QFrame::Sunken);
    lblAffvon =
        place(label(Frame2, QStringLiteral("HAB-Datum von:"), true), "lblAffvon", 180, 61, 104, 16);
    txtVon = place(new QLineEdit(Frame2), "txtVon", 283, 56, 71, 21);
    lblAffbis = place(label(Frame2, QStringLiteral("bis:"), false), "lblAffbis", 358, 61, 26, 16);
    txtBis = place(new QLineEdit(Frame2), "txtBis", 393, 56, 71, 21);
    lblListenart =
        place(label(Frame2, QStringLiteral("Listenart:"), true), "lblListenart", 218, 90, 53, 13);
    cmbListenart = place(new QComboBox(Frame2), "cmbListenart", 282, 86, 183, 21);
    cmbListenart->setEditable(true);
    cmbListenart->setInsertPolicy(QComboBox::NoInsert);
    // The typed text is used as typed; no completion to an offered text.
    cmbListenart->setCompleter(nullptr);
    // Only a choice from the list counts as a click; typing does not.
    connect(cmbListenart, &QComboBox::activated, this, &F_Start::cmbListenart_Click);
}

void F_Start::createListView()
{
    lblAuftrag = place(new QLabel(QStringLiteral("Betrieb:"), this), "lblAuftrag", 4, 120, 69, 17);
    lblAuftrag->setFont(boldFont(9.75));

    ListView1 = place(new QTreeWidget(this), "ListView1", 4, 140, 475, 329);
    ListView1->setColumnCount(0);
    ListView1->setHeaderHidden(true); // no columns before the start-up adds them
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setStretchLastSection(false);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            &F_Start::ListView1_ColumnClick);
}

// The reports' check boxes, the status line and the buttons below the list.
void F_Start::createReportControls()
{
    Frame1 =
        place(new QGroupBox(QStringLiteral("Statistikauswahl"), this), "Frame1", 8, 472, 473, 65);
    chkKontrollliste = place(new QCheckBox(QStringLiteral("Kontrollliste"), Frame1),
                             "chkKontrollliste", 8, 16, 141, 13);
    chkNutzungsnachweisWO =
        place(new QCheckBox(QStringLiteral("Nutzungsnachweis nach Waldorte"), Frame1),
              "chkNutzungsnachweisWO", 168, 16, 241, 17);
    chkNutzungsnachweisNA =
        place(new QCheckBox(QStringLiteral("Nutzungsnachweis nach Nutzungsarten"), Frame1),
              "chkNutzungsnachweisNA", 168, 40, 241, 17);

    LbStatus = place(new QLabel(QStringLiteral("Bereit!"), this), "LbStatus", 8, 540, 289, 17);
    B_OK = place(new QPushButton(QStringLiteral("OK"), this), "B_OK", 300, 540, 89, 21);
    B_OK->setFont(boldFont(8.25));
    B_OK->setDefault(true);
    connect(B_OK, &QPushButton::clicked, this, &F_Start::B_OK_Click);
    ButAbbrech =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), "ButAbbrech", 392, 540, 89, 21);
    connect(ButAbbrech, &QPushButton::clicked, this, &F_Start::ButAbbrech_Click);
    flbVorlagen = place(new QListWidget(this), "flbVorlagen", 0, 552, 81, 19);
    flbVorlagen->setVisible(false);
}

// Filters, alignment and type that the controls need once all exist.
void F_Start::fitControls()
{
    for (QLineEdit* box : {txtVon, txtBis, txt_Jahr})
        box->installEventFilter(this);
    cmbListenart->installEventFilter(this);
    for (QLabel* widget : {Label1, lblAffvon, lblAffbis, lblListenart, lblAuftrag, LbStatus})
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The frames draw their captions on their border line.
    m_frameStyle.reset(QStyleFactory::create(QStringLiteral("Windows")));
    if (m_frameStyle) {
        Frame1->setStyle(m_frameStyle.get());
        Frame2->setStyle(m_frameStyle.get());
    }
    narrowCutCaptions(this);
    // A gap of a few pixels between a caption and the box it names.
    constexpr int kGap = 4;
    fitBoldCaptions({{Label1, Label1->width()},
                     {lblAffvon, txtVon->x() - lblAffvon->x() - kGap},
                     {lblListenart, lblListenart->width()}});
    // A list date must fit its column of 67 pixels.
    narrowWhereCut(ListView1,
                   ListView1->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 475 -
                       67 + 8);
}

void F_Start::setTabOrderChain()
{
    QWidget* const order[] = {B_OK,
                              ButAbbrech,
                              flbVorlagen,
                              ListView1,
                              chkKontrollliste,
                              btnJahr[3],
                              btnJahr[2],
                              btnJahr[1],
                              btnJahr[0],
                              txtVon,
                              txtBis,
                              txt_Jahr,
                              chkNutzungsnachweisWO,
                              chkNutzungsnachweisNA,
                              cmbListenart};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void F_Start::centreOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the first showing the frame is not known yet; the title bar is
    // what matters.
    QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty())
        frame = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    fitListToHeight(available.height() - frame.height());
    move(placedOnScreen(size() + frame, available));
}

} // namespace kl
