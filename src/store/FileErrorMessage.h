#pragma once

#include "store/FileError.h"

#include <QString>

// The one place a FileError becomes what the user reads. The same fault reads differently while
// searching and while registering, so the caller names what the user asked for; the error's
// subject then says what the user can do about it: the database and its indexes come only from
// the update, the selection and the pharmacy's details are the user's own.
namespace FileErrorMessage {

enum class Task {
    PrepareAppFolder,    // laying out the application folder before anything starts
    Start,               // the files every screen needs, read at start
    Search,              // the search screen's result list
    ShowGroup,           // the detail screen's page of one ingredient group
    ReadRegistration,    // the selection read before the ticks are registered
    SaveRegistration,    // the selection saved with the ticks
    ExportRegistered,    // the stockpile CSV written after a registration
    RefreshStockpileCsv, // the stockpile CSV brought up to date after new data
    ShowStockpile,       // the stockpile list
    ReadSelection,       // the selection read for the CSV the user saves
    SaveCsv,             // a CSV file the user chose
    SavePdf,             // a PDF file the user chose
    ReadStockpile,       // the stockpile read for the print window
    MakePrintData,       // the print data of a report
    ShowReview,          // the stockpile review
    ReadPreviousEdition, // the previous edition's summary the review compares with
    SaveReviewSettings,
    ExportReview, // the review's CSV files
    ReadPharmacy, // Name.txt read for the settings window
    SavePharmacy,
    SaveServerSetting,
    StoreUpdate, // the downloaded data the update saves
    StageData,   // the new data set put aside by the update or the import
    DataStep,    // any other file a step of the update or the import reads or writes (keep last)
};

// The text for the error met while doing task; empty where the task shows none (a screen reports
// that fault itself). Paths are shown with the system's separators.
QString text(Task task, const FileError& error);

// A full disk while the update saves new data: one text wherever the update meets it.
QString diskFull();

} // namespace FileErrorMessage
