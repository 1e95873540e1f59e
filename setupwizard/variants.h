#pragma once
// The product variants a distribution offers: every folder directly in "data" whose name starts
// with "kr_" in any letter case.

#include <QList>
#include <QString>

namespace wizard {

struct Variant {
    QString displayName; // the folder name without its first three characters, own letter case
    QString folder;      // absolute path of the variant folder
};

// The variants found in `dataPath`, in the order the folder lists them (by name). Files and folders
// with other names are skipped; there is no limit on how many are listed.
QList<Variant> variantsIn(const QString &dataPath);

} // namespace wizard
