#pragma once

// Outcome of an IedConnection call.
enum IedClientError {
    IED_ERROR_OK = 0,
    IED_ERROR_REFUSED,    // no connection: refused, unreachable, not associated, or lost earlier
    IED_ERROR_TIMEOUT,    // the server did not answer in time (the connection is then dropped)
    IED_ERROR_MALFORMED,  // a reply that could not be decoded (the connection is then dropped)
    IED_ERROR_REJECTED,   // the server rejected the request
    IED_ERROR_SERVICE,    // the server answered with a service error
    IED_ERROR_ACCESS      // the object does not exist or may not be accessed
};
