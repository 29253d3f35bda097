#pragma once
// The kit raises every failure as one of these, each carrying a fixed English message.
// Program entries catch EVrwError and show the message (player: message box and log;
// editor: the standard error box; vrw: standard error).
#include <stdexcept>
#include <string>

// Base of every error the kit raises; also the general error of the XML reader.
class EVrwError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that the data at hand does not allow ("Invalid file format.").
class EInvalidOperation : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// The file system refused: a file could not be opened, created, read or written.
class EStreamError : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// Damaged input where the format defines no error of its own; the message says where.
class EDamagedData : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// A text that is not the number it should be.
class EConvertError : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// A list index outside the list.
class EListError : public EVrwError {
public:
    using EVrwError::EVrwError;
};
