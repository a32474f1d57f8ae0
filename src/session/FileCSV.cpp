/*
 * Frees the CSV stream on request, or at the latest on destruction.
 */
#include "session/FileCSV.h"

TFileCSV::~TFileCSV()
{
    TFileCSV::CloseFile();
}

void TFileCSV::CloseFile()
{
    stream_.reset();
}
