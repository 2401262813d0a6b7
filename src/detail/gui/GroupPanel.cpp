/*
 * Builds the header panel from child controls placed by the shared screen layout. Each rectangle
 * is moved from screen coordinates into the panel's own by subtracting the panel's top-left
 * corner. The constructor creates read-only text boxes without focus, three status labels, and
 * three PDF buttons that start hidden. showGroup() then fills the controls from one Content, keeps
 * its DocumentInfo, and shows a button only where a file name is set. Each button's handler reads
 * the kept DocumentInfo when pressed, so it emits the file name of the group shown last.
 */
#include "detail/gui/GroupPanel.h"

#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "detail/gui/NameBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The panel's own rectangle: every value control and button of the header.
constexpr QRect kPanel(ScreenLayout::kNumber.left(), ScreenLayout::kPanelValueTop,
                       ScreenLayout::kButsuriLabel.right() + 1 - ScreenLayout::kNumber.left(),
                       ScreenLayout::kPanelValueHeight);

// Screen coordinates of the layout into the panel's.
QRect local(const QRect& onScreen) {
    // With the panel's corner at (100, 280), a control laid out at screen (120, 300) lands at (20,
    // 20) inside the panel.
    return onScreen.translated(-kPanel.topLeft());
}

QPlainTextEdit* makeTextBox(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(local(geometry));
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown, not edited: no focus, so a screen never opens with a text selected.
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QLabel* makeStatus(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(local(geometry));
    // Statuses come from the downloaded document table: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Transparent, so the panel drawn by the screen's background picture shows behind the status
    // text.
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QPushButton* makePdfButton(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* button = new QPushButton(QStringLiteral("PDF"), parent);
    button->setObjectName(name);
    button->setGeometry(local(geometry));
    button->setCursor(PictureButton::handCursor());
    // Stays hidden until showGroup() finds a file name for its document.
    button->hide();
    return button;
}

// The boxes show one entry per line; the data keeps CR LF.
QString displayLines(QString text) {
    // Only one trailing line break is dropped: "A\r\nB\r\n" becomes "A\nB".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

GroupPanel::GroupPanel(QWidget* screen) : QWidget(screen) {
    using namespace ScreenLayout;
    setObjectName(QStringLiteral("GroupPanel"));
    setGeometry(kPanel);

    txtNumber = new QLineEdit(this);
    txtNumber->setObjectName(QStringLiteral("txtNumber"));
    txtNumber->setGeometry(local(kNumber));
    txtNumber->setReadOnly(true);
    txtNumber->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtNumber->setFocusPolicy(Qt::NoFocus);
    txtType = makeTextBox(this, QStringLiteral("txtType"), kType);
    txtName = new NameBox(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setGeometry(local(kName));
    txtName->setFocusPolicy(Qt::NoFocus);
    txtZaikei = makeTextBox(this, QStringLiteral("txtZaikei"), kZaikei);
    txtTokusei = makeTextBox(this, QStringLiteral("txtTokusei"), kTokusei);

    lblKyokugai = makeStatus(this, QStringLiteral("lblKyokugai"), kKyokugaiLabel);
    lblKyodou = makeStatus(this, QStringLiteral("lblKyodou"), kKyodouLabel);
    lblButsuri = makeStatus(this, QStringLiteral("lblButsuri"), kButsuriLabel);
    cmdKyokugai = makePdfButton(this, QStringLiteral("cmdKyokugai"), kKyokugaiButton);
    cmdKyodou = makePdfButton(this, QStringLiteral("cmdKyodou"), kKyodouButton);
    cmdButsuri = makePdfButton(this, QStringLiteral("cmdButsuri"), kButsuriButton);

    // Connected once for the panel's life; the handlers read m_documents when clicked instead of
    // capturing names.
    connect(cmdKyokugai, &QPushButton::clicked, this,
            [this] { Q_EMIT pdfRequested(m_documents.kyokugaiPdf); });
    connect(cmdKyodou, &QPushButton::clicked, this, [this] { Q_EMIT pdfRequested(m_documents.kyodouPdf); });
    connect(cmdButsuri, &QPushButton::clicked, this, [this] { Q_EMIT pdfRequested(m_documents.butsuriPdf); });
}

void GroupPanel::showGroup(const Content& content) {
    txtNumber->setText(content.number);
    txtType->setPlainText(content.type);
    txtName->setText(content.name);
    txtZaikei->setPlainText(displayLines(content.zaikei));
    txtTokusei->setPlainText(displayLines(content.tokusei));

    const DocumentInfo& doc = content.documents;
    lblKyokugai->setText(doc.kyokugaiStatus);
    lblKyodou->setText(doc.kyodouStatus);
    lblButsuri->setText(doc.butsuriStatus);
    // Kept so that the buttons' handlers and documents() give this group's file names.
    m_documents = doc;
    // An empty file name hides the button, while its status label still shows whatever status text
    // was given.
    cmdKyokugai->setVisible(!doc.kyokugaiPdf.isEmpty());
    cmdKyodou->setVisible(!doc.kyodouPdf.isEmpty());
    cmdButsuri->setVisible(!doc.butsuriPdf.isEmpty());
    show();
}
