-- Progressive of the virtual serials of articles that arrive without one.

CREATE GENERATOR SERIALIVIRTUALI;
