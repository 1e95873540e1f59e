/*
 * Checks a vendor's content folder and turns it into a distribution folder. problemsOf gathers
 * every problem it finds as a sentence, without stopping at the first. makeDistribution calls it
 * first and goes on only when the list is empty. It then copies the programs, the translation
 * database and the extractor, then the documents and the product name and the common files, then
 * packs each module and each variant's modules, and can add a .tar.gz. The external commands cp,
 * 7za and tar go through run, whose text is empty on success; each step returns the first failure
 * and leaves whatever was already written in place.
 */
#include "distribution.h"

#include "copyrules.h"
#include "destination.h"
#include "installedmodules.h"
#include "selection.h"
#include "textfile.h"
#include "versionfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vendor {

namespace {

// For messages only: the path with the platform's native separators.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Only folders, sorted by name, without "." and "..": plain files in modules/ or variants/ are
// ignored, and a folder that does not exist yields an empty list.
QStringList subFolders(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The version files at the top of a module folder, as an installation finds them.
QStringList versionFilesOf(const QString &module)
{
    QStringList names;
    for (const QFileInfo &entry : updater::versionFileEntries(module))
        names << entry.fileName();
    return names;
}

// Adds at most one problem per module, because each failing check returns. A folder Foo holding
// Foo.ver and Foo_old.ver gets the "more than one" sentence, and neither file is read.
void checkModule(const QString &module, QStringList &problems)
{
    const QString name = QFileInfo(module).fileName();
    const QStringList versions = versionFilesOf(module);
    if (versions.isEmpty()) {
        problems
            << QStringLiteral("The module %1 has no version file: put %2.ver at its top.").arg(shown(module), name);
        return;
    }
    if (versions.size() > 1) {
        problems << QStringLiteral("The module %1 has more than one version file (%2): keep one.")
                        .arg(shown(module), versions.join(QStringLiteral(", ")));
        return;
    }
    // Read as the update manager reads it, and held to the rule publishing holds it to.
    const QString path = QDir(module).filePath(versions.first());
    // A file that is missing or unreadable becomes an empty text. parseVersionText reads that as
    // the default, but the empty text holds no " - Build:", so namesABuild rejects it and the
    // sentence is added.
    if (!updater::namesABuild(updater::readVersionFile(path).value_or(QString())))
        problems << QStringLiteral("The version file %1 names no build: its last line must read like "
                                   "\"03/12/26 - Build: 144\".")
                        .arg(shown(path));
}

// Each sub-folder is one module; a missing folder adds no problem here, since it has no
// sub-folders.
void checkModulesIn(const QString &folder, QStringList &problems)
{
    for (const QString &module : subFolders(folder))
        checkModule(QDir(folder).filePath(module), problems);
}

// The product name: the first line of "product.ini", without blanks around it.
QString productNameIn(const QDir &content)
{
    // A product.ini that is missing or unreadable gives an empty name, which problemsOf then
    // judges like any other.
    return textfile::readFirstLine(content.filePath(QStringLiteral("product.ini"))).value_or(QString()).trimmed();
}

// The file at the start of a script ("#!") runs another program: shipped alone, it finds nothing.
bool isScript(const QString &path)
{
    QFile file(path);
    // Only the first two bytes are compared; a file that cannot be opened counts as no script.
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

// Runs a program to its end; its error output, or an empty text when it ended with 0.
QString run(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    // Waits with no time limit (-1). Standard and error output are merged, so either one can
    // explain a failure. A program that never starts makes waitForFinished false; with no output,
    // errorString is reported. Long output is cut to its last 400 characters, e.g. "cp failed: cp:
    // cannot create ...".
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        return QStringLiteral("%1 failed: %2")
            .arg(QFileInfo(program).fileName(), output.isEmpty() ? process.errorString() : output.right(400));
    }
    return QString();
}

// Copies a folder's content into another, links as links, leaving out `skip` at its top.
QString copyContent(const QString &from, const QString &to, const QStringList &skip = {})
{
    // Each top-level entry, hidden and system ones included, goes through cp -a, which copies
    // folders recursively and keeps links as links. `skip` is matched against top-level names
    // only, and the first failing cp ends the copy.
    QDir().mkpath(to);
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (skip.contains(entry.fileName()))
            continue;
        const QString failure = run(QStringLiteral("cp"), {QStringLiteral("-a"), entry.absoluteFilePath(), to});
        if (!failure.isEmpty())
            return failure;
    }
    return QString();
}

// Any old archive is removed first, because 7za's "a" command adds to an existing archive. Packing
// "." from inside the module folder stores paths relative to it, as the files land in the
// installation folder; -bd turns off the progress indicator.
QString pack(const QString &sevenZa, const QString &module, const QString &archive)
{
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QFile::remove(archive);
    return run(sevenZa,
               {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-bd"), archive, QStringLiteral(".")},
               module);
}

} // namespace

// Built once on first use, in this order: Italian licence, English licence, Italian privacy,
// English privacy. The same list is checked in problemsOf and copied in makeDistribution.
const QStringList &documentNames()
{
    // The documents the wizard opens, in Italian (0) and English (1).
    static const QStringList names{wizard::licenceDocumentFor(0), wizard::licenceDocumentFor(1),
                                   wizard::privacyDocumentFor(0), wizard::privacyDocumentFor(1)};
    return names;
}

QStringList problemsOf(const DistributionRequest &request)
{
    QStringList problems;
    const QDir content(request.content);
    // A missing content folder returns at once as the only problem, since none of the other checks
    // can be judged without it.
    if (!QFileInfo(request.content).isDir())
        return {QStringLiteral("The content folder %1 does not exist.").arg(shown(request.content))};

    // The wizard takes the name only as it would take it, else it installs under a name of its own.
    const QString product = productNameIn(content);
    // The name passes only when productFolderName gives it back unchanged.
    if (wizard::productFolderName(product) != product)
        problems << QStringLiteral("%1 must name the product on its first line (at least 4 characters, no \"/\" "
                                   "or \"\\\").")
                        .arg(shown(content.filePath(QStringLiteral("product.ini"))));
    for (const QString &document : documentNames()) {
        const QString path = content.filePath(QStringLiteral("documents/") + document);
        if (!QFileInfo(path).isFile())
            problems << QStringLiteral("The document %1 is missing.").arg(shown(path));
    }
    checkModulesIn(content.filePath(QStringLiteral("modules")), problems);

    const QString variants = content.filePath(QStringLiteral("variants"));
    const QStringList variantNames = subFolders(variants);
    if (variantNames.isEmpty())
        problems << QStringLiteral("There is no product variant in %1: add a folder kr_<name>.").arg(shown(variants));
    for (const QString &variant : variantNames) {
        const QString folder = QDir(variants).filePath(variant);
        // A name of three characters or fewer, such as "kr_" itself, is refused whatever
        // isVariantName says. The continue skips the modules of a badly named variant, so it gets
        // one sentence only.
        if (!wizard::isVariantName(variant) || variant.size() <= 3) {
            problems
                << QStringLiteral("The variant folder %1 must be named kr_ and the variant's name.").arg(shown(folder));
            continue;
        }
        checkModulesIn(QDir(folder).filePath(QStringLiteral("modules")), problems);
    }

    // Both bundles must be folders under the programs folder.
    for (const QString &bundle : {QStringLiteral("setupwizard.app"), QStringLiteral("install_zr.app")}) {
        if (!QFileInfo(QDir(request.programs).filePath(bundle)).isDir())
            problems << QStringLiteral("The program %1 is missing in %2: build it first.")
                            .arg(bundle, shown(request.programs));
    }
    if (!QFileInfo(request.languageDb).isFile())
        problems
            << QStringLiteral("The translation database %1 is missing: build it first.").arg(shown(request.languageDb));
    // The script check runs only on an executable, so a missing extractor gets one sentence, not
    // two.
    if (!QFileInfo(request.sevenZa).isExecutable())
        problems << QStringLiteral("The extractor %1 is missing or cannot be run.").arg(shown(request.sevenZa));
    else if (isScript(request.sevenZa))
        problems << QStringLiteral("The extractor %1 is a script that starts another program: give the 7za "
                                   "program itself with --7za (on Debian /usr/lib/p7zip/7za).")
                        .arg(shown(request.sevenZa));
    // An output that does not exist passes, because makeDistribution creates it. One that holds
    // any entry, hidden ones included, is refused, so no file already there can be mixed into the
    // distribution.
    if (QFileInfo::exists(request.output) &&
        !QDir(request.output).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        problems << QStringLiteral("The distribution folder %1 already holds files: choose a new or empty one.")
                        .arg(shown(request.output));
    return problems;
}

QString makeDistribution(const DistributionRequest &request, const std::function<void(const QString &)> &step)
{
    // The checks run again here, so callers need not call problemsOf first; the problems come back
    // one per line.
    const QStringList problems = problemsOf(request);
    if (!problems.isEmpty())
        return problems.join(QLatin1Char('\n'));
    // `step` may be empty; every progress line goes through this guard.
    const auto say = [&](const QString &line) {
        if (step)
            step(line);
    };
    const QDir content(request.content);
    const QDir out(request.output);
    const QDir data(out.filePath(QStringLiteral("data")));
    // mkpath also creates the output folder itself.
    QDir().mkpath(data.path());
    QDir().mkpath(out.filePath(QStringLiteral("bin")));

    say(QStringLiteral("programs and translations"));
    // Each copy runs only while `failure` is empty, so the first error is the one returned.
    // language.sqlite goes both into bin/ beside the wizard and into data/. The extractor is
    // always named data/7za, whatever its source file is called.
    QString failure =
        run(QStringLiteral("cp"),
            {QStringLiteral("-a"), QDir(request.programs).filePath(QStringLiteral("setupwizard.app")), out.path()});
    if (failure.isEmpty())
        failure =
            run(QStringLiteral("cp"),
                {QStringLiteral("-a"), QDir(request.programs).filePath(QStringLiteral("install_zr.app")), data.path()});
    for (const QString &target :
         {out.filePath(QStringLiteral("bin/language.sqlite")), data.filePath(QStringLiteral("language.sqlite"))}) {
        if (failure.isEmpty() && !QFile::copy(request.languageDb, target))
            failure = QStringLiteral("cannot write %1").arg(shown(target));
    }
    if (failure.isEmpty() && !QFile::copy(request.sevenZa, data.filePath(QStringLiteral("7za"))))
        failure = QStringLiteral("cannot write %1").arg(shown(data.filePath(QStringLiteral("7za"))));
    if (!failure.isEmpty())
        return failure;

    say(QStringLiteral("documents and product name"));
    for (const QString &document : documentNames()) {
        // The documents land at the top of the distribution folder, not in a documents/ folder.
        if (!QFile::copy(content.filePath(QStringLiteral("documents/") + document), out.filePath(document)))
            return QStringLiteral("cannot write %1").arg(shown(out.filePath(document)));
    }
    const QString defp = out.filePath(QStringLiteral("defp.ini"));
    // defp.ini receives the product name as read from product.ini, trimmed.
    if (!textfile::writeLine(defp, productNameIn(content)))
        return QStringLiteral("cannot write %1").arg(shown(defp));

    // common/ is optional; its content is merged straight into data/.
    if (QFileInfo(content.filePath(QStringLiteral("common"))).isDir()) {
        say(QStringLiteral("common files"));
        if (const QString copied = copyContent(content.filePath(QStringLiteral("common")), data.path());
            !copied.isEmpty())
            return copied;
    }
    const QString modules = content.filePath(QStringLiteral("modules"));
    // Each module becomes data/<Module>.7z, in name order; the first packing failure ends the run.
    for (const QString &module : subFolders(modules)) {
        say(QStringLiteral("module %1").arg(module));
        if (const QString packed =
                pack(request.sevenZa, QDir(modules).filePath(module), data.filePath(module + QStringLiteral(".7z")));
            !packed.isEmpty())
            return packed;
    }
    const QString variants = content.filePath(QStringLiteral("variants"));
    for (const QString &variant : subFolders(variants)) {
        say(QStringLiteral("variant %1").arg(variant));
        const QString source = QDir(variants).filePath(variant);
        const QString target = data.filePath(variant);
        // A variant's own files are copied to data/kr_<Name>/ without its modules/ folder. Those
        // modules are packed next into data/kr_<Name>/<Module>.7z.
        if (const QString copied = copyContent(source, target, {QStringLiteral("modules")}); !copied.isEmpty())
            return copied;
        const QString variantModules = QDir(source).filePath(QStringLiteral("modules"));
        for (const QString &module : subFolders(variantModules)) {
            if (const QString packed = pack(request.sevenZa, QDir(variantModules).filePath(module),
                                            QDir(target).filePath(module + QStringLiteral(".7z")));
                !packed.isEmpty())
                return packed;
        }
    }

    if (!request.archive.isEmpty()) {
        say(QStringLiteral("archive %1").arg(shown(request.archive)));
        QDir().mkpath(QFileInfo(request.archive).absolutePath());
        // The archive holds one top folder named after the output. With output /tmp/dist/Prod, tar
        // runs with -C /tmp/dist and Prod.
        const QFileInfo folder(out.absolutePath());
        if (const QString archived =
                run(QStringLiteral("tar"), {QStringLiteral("-czf"), QFileInfo(request.archive).absoluteFilePath(),
                                            QStringLiteral("-C"), folder.absolutePath(), folder.fileName()});
            !archived.isEmpty())
            return archived;
    }
    return QString();
}

} // namespace vendor
