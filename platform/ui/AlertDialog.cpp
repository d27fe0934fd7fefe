#include "AlertDialog.h"

#include <utility>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellora::platform {

namespace {

QLabel* plainLabel(const std::string& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Never rich text: what the service or a component says is shown as it is.
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromStdString(text));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

AlertDialog::AlertDialog(Alert alert, QWidget* parent) : QDialog(parent), alert_(std::move(alert)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(alert_.title));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  QLabel* title = plainLabel(alert_.title, "alertTitle", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setVisible(!alert_.title.empty());
  layout->addWidget(title);
  QLabel* message = plainLabel(alert_.message, "alertMessage", this);
  message->setVisible(!alert_.message.empty());
  layout->addWidget(message);

  // An alert always has a way out, also when it was given no button title.
  const std::string buttonTitle =
      alert_.cancelButtonTitle.empty() ? "Ok" : alert_.cancelButtonTitle;
  auto* button = new QPushButton(QString::fromStdString(buttonTitle), this);
  button->setObjectName(QStringLiteral("alertButton"));
  button->setDefault(true);
  connect(button, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(button);
}

AlertDialog::~AlertDialog() = default;

void AlertDialog::pressButton() {
  if (auto* button = findChild<QPushButton*>(QStringLiteral("alertButton"))) button->click();
}

}  // namespace pellora::platform
