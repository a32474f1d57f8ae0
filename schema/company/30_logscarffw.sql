-- Numbering of the summaries of unattended receives of web orders
-- (LOGSCARFFW.ID). The table itself is created by the module on first use.

CREATE GENERATOR IDDATICOUNTER;
