#pragma once
// Rules of the selection page that need no window: language codes, instruction texts, the
// documents of each language and when Next may be shown.

#include <QString>

namespace wizard {

// Rows of the language box, in this order.
QString languageRowName(int index);
constexpr int kLanguageCount = 2;

// "En" for the English row, "It" for every other index (-1 included).
QString siglaLinguaFor(int languageIndex);

// The instruction text of the selection page: Italian for index 0, English for any other index.
// Set directly, not through Scrivi.
QString instructionFor(int languageIndex);

// The licence text of the language (English for index 1, Italian otherwise) with every
// "Lumaro WPs management", in any letter case, replaced by the variant's name.
QString licenceTextFor(int languageIndex, const QString &variantName);

// The privacy notice of the language, as it stands.
QString privacyTextFor(int languageIndex);

// Bare names of the companion documents the document buttons open.
QString licenceDocumentFor(int languageIndex);
QString privacyDocumentFor(int languageIndex);

// The product title the licence text carries where the variant's name belongs.
QString licenceProductTitle();

// A variant change reloads the licence, which names the variant. The acceptance stands only when
// the text the user accepted stays the same.
bool licenceAcceptanceStands(const QString &acceptedText, const QString &newText);

// Next is offered only when both documents are accepted and there is a variant to install.
bool nextAllowed(bool licenceAccepted, bool privacyAccepted, bool variantSelected);

} // namespace wizard
