// Writes a sample application folder: samplegen <app folder> [records] [source folder]
#include "SampleGenerator.h"
#include "store/FileError.h"

#include <QCoreApplication>
#include <QTextStream>

// Writes a sample application folder from the command line: the first argument is the required app
// folder, the second an optional record count (2000 when absent; text that is not a number, or a
// negative count, is a usage error), the third an optional source folder that defaults to
// SampleGenerator::defaultSourceDir(). Exits with 2 on usage errors, 1 when a FileError is thrown,
// and 0 on success.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: samplegen <app folder> [records] [source folder]\n";
        return 2;
    }
    bool ok = true;
    const int records = args.size() > 2 ? args[2].toInt(&ok) : 2000;
    if (!ok || records < 0) {
        QTextStream(stderr) << "records must be a number\n";
        return 2;
    }
    try {
        const SampleGenerator gen(args.size() > 3 ? args[3] : SampleGenerator::defaultSourceDir());
        gen.writeAppFolder(args[1], records);
    } catch (const FileError& e) {
        QTextStream(stderr) << "samplegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
