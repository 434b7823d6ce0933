#pragma once
// Seed data: the Vennick demo workspace, and large generated workspaces for benchmarks.

#include <QString>

namespace kavro {

class Database;

// Adds the demo workspace once; later calls find it and change nothing. Files go to filesDir.
void seedDemo(Database& db, const QString& filesDir);

struct GenerateSizes
{
    int users = 5000;
    int conversations = 500;
    int messages = 100000;
    quint32 seed = 20240601;
};

// Reads "users=N,conversations=N,messages=N" (any subset, in any order).
bool parseGenerateSizes(const QString& text, GenerateSizes* sizes, QString* error);
// Fills an empty workspace with generated members, channels and messages; same sizes, same data.
void generateWorkspace(Database& db, const GenerateSizes& sizes);

} // namespace kavro
