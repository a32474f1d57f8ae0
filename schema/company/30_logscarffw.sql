-- Summaries of the unattended receives of portal orders. The table itself
-- is created by the module on first use; its numbering generator is the
-- ERP's.

CREATE GENERATOR IDDATICOUNTER;
