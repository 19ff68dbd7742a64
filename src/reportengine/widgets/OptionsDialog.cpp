/*
 * Shows a PrintOptions proposal as a form and reads the form back into a PrintOptions. The
 * constructor builds the controls, fills them from the proposal, and only then connects the
 * signals that keep enabled states in step. options() copies the stored proposal and overwrites
 * just what the user could choose, so other fields pass through unchanged. accept() judges that
 * same result and closes the dialog only when it is usable.
 */
#include "reportengine/widgets/OptionsDialog.h"

#include "dbui/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace reportengine {

namespace {

// A caption that is its control's buddy, so its mnemonic works and screen readers announce
// the control by it; the accessible name is set as well, without the mnemonic.
QLabel* captionFor(QWidget* control, const QString& caption, const QString& name)
{
    // The control must exist already; the label gets its parent when a layout takes it.
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    control->setAccessibleName(name);
    return label;
}

// The widget with the object name tests and tools find it by and, where no caption
// labels it, the name a screen reader announces.
template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName = {})
{
    // Returns the pointer it was given, with its concrete type, so a control can be created, named
    // and stored in one expression.
    widget->setObjectName(objectName);
    if (!accessibleName.isEmpty())
        widget->setAccessibleName(accessibleName);
    return widget;
}

// Upper limit of both page boxes. A spin box clamps what it is given, so a proposed last page of
// 12000 would show as 9999.
constexpr int MaxPage = 9999;

} // namespace

OptionsDialog::OptionsDialog(const QString& text, const PrintOptions& proposal, QWidget* parent,
                             const PrinterList& printers)
    : QDialog(parent), proposal_(proposal)
{
    setWindowTitle(u"Druckoptionen"_s);
    setObjectName(u"OptionsDialog"_s);

    text_ = named(new QLabel(text), u"text"_s);
    // Keeps the caller's line breaks, and a "<" in the text is shown rather than read as markup.
    text_->setTextFormat(Qt::PlainText);

    // Printer, file and copies
    output_ = new QGroupBox(u"Ausgabe"_s);
    printer_ = named(new QComboBox, u"printer"_s);
    printer_->addItems(printers.names);
    // Added after the system's printers, so the list has an entry to fall back on even on a system
    // without printers.
    printer_->addItem(PdfPrinterName);
    fileName_ = named(new QLineEdit, u"fileName"_s);
    // wide enough to show a whole path of ordinary length
    fileName_->setMinimumWidth(fileName_->fontMetrics().averageCharWidth() * 40);
    browse_ = named(new QPushButton(u"D&urchsuchen…"_s), u"browse"_s, u"Durchsuchen…"_s);
    copies_ = named(new QSpinBox, u"copies"_s);
    copies_->setRange(1, 99);
    auto* outputLayout = new QGridLayout(output_);
    outputLayout->addWidget(captionFor(printer_, u"D&rucker:"_s, u"Drucker"_s), 0, 0);
    outputLayout->addWidget(printer_, 0, 1, 1, 2);
    outputLayout->addWidget(captionFor(fileName_, u"&Dateiname:"_s, u"Dateiname"_s), 1, 0);
    outputLayout->addWidget(fileName_, 1, 1);
    outputLayout->addWidget(browse_, 1, 2);
    outputLayout->addWidget(captionFor(copies_, u"&Exemplare:"_s, u"Exemplare"_s), 2, 0);
    outputLayout->addWidget(copies_, 2, 1, Qt::AlignLeft);
    outputLayout->setColumnStretch(1, 1);

    // Pages
    auto* pages = new QGroupBox(u"Seiten"_s);
    allPages_ = named(new QRadioButton(u"&Alle Seiten"_s), u"allPages"_s, u"Alle Seiten"_s);
    pageRange_ = named(new QRadioButton(u"&Seiten von"_s), u"pageRange"_s, u"Seiten von"_s);
    from_ = named(new QSpinBox, u"from"_s, u"von"_s);
    to_ = named(new QSpinBox, u"to"_s);
    for (QSpinBox* box : {from_, to_})
        box->setRange(1, MaxPage);
    auto* rangeLayout = new QHBoxLayout;
    rangeLayout->addWidget(pageRange_);
    rangeLayout->addWidget(from_);
    rangeLayout->addWidget(captionFor(to_, u"&bis"_s, u"bis"_s));
    rangeLayout->addWidget(to_);
    rangeLayout->addStretch();
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->addWidget(allPages_);
    // Adding the inner layout gives both radio buttons the same parent, the group box; that is
    // what makes them exclude each other.
    pagesLayout->addLayout(rangeLayout);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Abbrechen"_s);
    // Goes to the accept() below, so OK passes its checks before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(output_);
    layout->addWidget(pages);
    layout->addWidget(buttons);

    // The proposal
    QString printer = proposal.printer;
    // The PDF entry counts as a real choice only together with a file name. PdfPrinterName with an
    // empty file name is treated like an unknown printer and gives way to the default one.
    const bool known = printers.names.contains(printer) ||
                       (printer == PdfPrinterName && !proposal.fileName.isEmpty());
    if (!known)
        printer =
            printers.names.contains(printers.defaultName) ? printers.defaultName : PdfPrinterName;
    // The box is not editable, so this selects an existing entry; the lines above guarantee there
    // is one.
    printer_->setCurrentText(printer);
    fileName_->setText(proposal.fileName.isEmpty() ? proposedPdfFileName(proposal.title)
                                                   : proposal.fileName);
    copies_->setValue(proposal.copies);
    // AllPages is expressed by the radio button alone and never reaches the "bis" box, whose range
    // could not be relied on to hold it.
    const bool range = proposal.lastPage != AllPages;
    (range ? pageRange_ : allPages_)->setChecked(true);
    from_->setValue(proposal.firstPage);
    // Without a range "bis" starts equal to "von", so switching to the range begins with a valid
    // single page, such as 1 to 1.
    to_->setValue(range ? proposal.lastPage : std::max(proposal.firstPage, 1));
    output_->setVisible(!proposal.forPreview);

    connect(printer_, &QComboBox::currentTextChanged, this, &OptionsDialog::updateEnabled);
    connect(pageRange_, &QRadioButton::toggled, this, &OptionsDialog::updateEnabled);
    connect(browse_, &QPushButton::clicked, this, &OptionsDialog::browse);
    // The signals were connected after filling, so nothing has set the enabled states yet.
    updateEnabled();
}

PrintOptions OptionsDialog::options() const
{
    PrintOptions chosen = proposal_;
    // In a preview run the output group is hidden, so printer, file name and copies stay as
    // proposed.
    if (!proposal_.forPreview) {
        chosen.printer = printer_->currentText();
        // A name typed before switching to a paper printer stays in the box but is not handed on.
        chosen.fileName =
            chosen.printer == PdfPrinterName ? fileName_->text().trimmed() : QString();
        chosen.copies = copies_->value();
    }
    const bool range = pageRange_->isChecked();
    chosen.firstPage = range ? from_->value() : 1;
    chosen.lastPage = range ? to_->value() : AllPages;
    return chosen;
}

void OptionsDialog::accept()
{
    const PrintOptions chosen = options();
    QString refusal;
    // Skipped for a preview, where the user could not see or correct the file name. The page check
    // below applies to both: 5 to 5 passes, 5 to 4 is refused.
    if (!chosen.forPreview && chosen.printer == PdfPrinterName && chosen.fileName.isEmpty())
        refusal = u"Bitte geben Sie den Namen der PDF-Datei an."_s;
    else if (chosen.firstPage > chosen.lastPage)
        refusal = u"Die Seite „von“ darf nicht hinter der Seite „bis“ liegen."_s;
    if (!refusal.isEmpty()) {
        dbui::dialogs().message(dbui::MessageKind::Warning, refusal, {dbui::Button::Ok});
        // Leaving without QDialog::accept() keeps the dialog open with all entries intact.
        return;
    }
    QDialog::accept();
}

void OptionsDialog::updateEnabled()
{
    const bool pdf = printer_->currentText() == PdfPrinterName;
    fileName_->setEnabled(pdf);
    browse_->setEnabled(pdf);
    // A file is written once; copies are for paper.
    copies_->setEnabled(!pdf);
    from_->setEnabled(pageRange_->isChecked());
    to_->setEnabled(pageRange_->isChecked());
}

void OptionsDialog::browse()
{
    // An unset question counts as cancelled, and a cancelled one leaves the typed name alone.
    const QString chosen = askFileName ? askFileName(this, fileName_->text().trimmed()) : QString();
    if (!chosen.isEmpty())
        fileName_->setText(chosen);
}

} // namespace reportengine
