/*
 * Stores the detail and hands it to std::runtime_error as UTF-8 what().
 */
#include "store/AppError.h"

AppError::AppError(const QString& detail) : AppError(detail, detail.toStdString()) {}

AppError::AppError(const QString& detail, const std::string& what)
    : std::runtime_error(what), m_detail(detail) {}
