-- SMS jobs of the reference job service.
-- AUTOINCREMENT keeps the identifier of a deleted job from ever being handed
-- out again, so a client that still shows an old row can never change a new one.
CREATE TABLE jobsms (
  idjob    INTEGER PRIMARY KEY AUTOINCREMENT,
  telefone TEXT NOT NULL CHECK (length(telefone) BETWEEN 1 AND 32),
  mensagem TEXT NOT NULL CHECK (length(mensagem) BETWEEN 1 AND 1600),
  status   TEXT NOT NULL DEFAULT 'P' CHECK (status IN ('P', 'E', 'F'))
);

-- Every search is by phone number, listed in idjob order.
CREATE INDEX jobsms_telefone ON jobsms (telefone, idjob);
