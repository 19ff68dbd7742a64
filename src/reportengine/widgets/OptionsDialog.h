#pragma once

#include "reportengine/Frontend.h"
#include "reportengine/widgets/Output.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace reportengine {

/// The print options dialog ("Druckoptionen"): printer or PDF file, pages, copies, with the
/// caller's hint ("Drucke\nCa. 3 Seite(n)") on top. A preview run (`forPreview`) asks for
/// the pages only.
///
/// The proposal's printer is kept when it is one of `printers`, and "PDF-Datei" when the
/// proposal names a file; otherwise the system's default printer is offered, or
/// "PDF-Datei" on a system without one. The file name proposed is the proposal's, else one
/// made from the report's title (proposedPdfFileName).
///
/// OK refuses, with a message, a PDF without a file name and a page range whose "von" lies
/// behind its "bis".
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(const QString& text, const PrintOptions& proposal, QWidget* parent = nullptr,
                  const PrinterList& printers = PrinterList::system());

    /// The choice as shown (valid after OK; before it, what the controls hold).
    PrintOptions options() const;

    /// Asked by "Durchsuchen…"; a file dialog unless a test replaces it.
    PdfFileQuestion askFileName = askPdfFileName;

    void accept() override;

    QComboBox* printerBox() const { return printer_; }
    QLineEdit* fileNameEdit() const { return fileName_; }
    QPushButton* browseButton() const { return browse_; }
    QRadioButton* allPagesButton() const { return allPages_; }
    QRadioButton* pageRangeButton() const { return pageRange_; }
    QSpinBox* fromBox() const { return from_; }
    QSpinBox* toBox() const { return to_; }
    QSpinBox* copiesBox() const { return copies_; }
    QLabel* textLabel() const { return text_; }
    QGroupBox* outputGroup() const { return output_; }

private:
    void updateEnabled();
    void browse();

    PrintOptions proposal_;
    QLabel* text_ = nullptr;
    QGroupBox* output_ = nullptr;
    QComboBox* printer_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QPushButton* browse_ = nullptr;
    QRadioButton* allPages_ = nullptr;
    QRadioButton* pageRange_ = nullptr;
    QSpinBox* from_ = nullptr;
    QSpinBox* to_ = nullptr;
    QSpinBox* copies_ = nullptr;
};

} // namespace reportengine
