#pragma once
// How a vendor's content becomes a distribution folder: the rules of make_distribution, callable
// without the program.
//
// The content folder:
//   product.ini                 first line: the product's name, the sub-folder the wizard proposes
//   documents/                  EULALumaro_it.rtf, EULALumaro_en.rtf, GDPR_ORN_it.rtf, GDPR_ORN_en.rtf
//   common/                     files every installation gets, as they are (main_inf/IconSC, ...)
//   modules/<Module>/           one module each: its files as they land in the installation folder,
//                               with its version file <Module>.ver at the top; packed into
//                               data/<Module>.7z
//   variants/kr_<Name>/         one product variant each: logo.png, its own files (main_inf/IconSC/
//                               title.txt, ...), and modules/<Module>/ packed into
//                               data/kr_<Name>/<Module>.7z
//
// The distribution folder:
//   setupwizard.app  bin/language.sqlite  defp.ini  the four documents
//   data/  install_zr.app  7za  language.sqlite  the common files and packages  kr_<Name>/ ...

#include <QString>
#include <QStringList>

#include <functional>

namespace vendor {

struct DistributionRequest {
    QString content;    // the vendor's content folder, laid out as above
    QString programs;   // the folder holding setupwizard.app and install_zr.app as built
    QString languageDb; // language.sqlite made by the build
    QString sevenZa;    // the 7-Zip console extractor shipped in data/ and used for packing
    QString output;     // the distribution folder to make; it must not exist or be empty
    QString archive;    // a .tar.gz of the distribution to make too; empty for none
};

// The documents the wizard shows and opens, in the distribution folder.
const QStringList &documentNames();

// Everything wrong with the request and its content, each as a sentence that names the path; an
// empty list when the distribution can be made.
QStringList problemsOf(const DistributionRequest &request);

// Makes the distribution (and the archive); the reason it failed, or an empty text. `step` is told
// each step as a line.
QString makeDistribution(const DistributionRequest &request, const std::function<void(const QString &)> &step = {});

} // namespace vendor
