<?php

declare(strict_types=1);

/** The database cannot be reached: the reply is 503, the reason goes to the log only. */
final class StoreUnavailable extends RuntimeException
{
}

/**
 * The SMS jobs of the reference service.
 *
 * Where they live is one setting:
 * - SMSJOBS_DSN, a PDO data source name ("pgsql:host=...;dbname=..." or
 *   "sqlite:/path"), with SMSJOBS_DB_USER and SMSJOBS_DB_PASSWORD when the
 *   server asks for them. Such a store is filled once by bin/install-db.php.
 * - Otherwise one SQLite file: $SMSJOBS_DB when set, else data/smsjobs.sqlite
 *   at the repository root. When it is missing it is built from the schema and
 *   the sample jobs, so a fresh clone (or a test with a fresh temporary folder)
 *   starts with them.
 *
 * Every value that comes from a request is bound as a statement parameter;
 * the only SQL text ever executed as a whole is the files in sql/. The
 * password is handed to PDO and nowhere else.
 */
final class JobStore
{
    public const STATUSES = ['P', 'E', 'F'];

    private const COLUMNS = 'idjob, telefone, mensagem, status';
    private const DRIVERS = ['sqlite', 'pgsql'];

    private function __construct(private readonly PDO $db)
    {
    }

    public static function databasePath(): string
    {
        return self::setting('SMSJOBS_DB') ?? dirname(__DIR__, 2) . '/data/smsjobs.sqlite';
    }

    public static function open(): self
    {
        $dsn = self::setting('SMSJOBS_DSN');
        if ($dsn !== null) {
            return new self(str_starts_with($dsn, 'pgsql:') ? self::keptConnection($dsn) : self::connect($dsn));
        }
        $path = self::databasePath();
        if (!is_file($path)) {
            self::build($path);
        }
        return new self(self::connect('sqlite:' . $path));
    }

    /**
     * Gives the store its table and the sample jobs unless it has the table
     * already; safe to run again and from several processes at once.
     */
    public static function install(): void
    {
        $dsn = self::setting('SMSJOBS_DSN');
        if ($dsn === null) {
            self::open();
            return;
        }
        $db = self::connect($dsn);
        $driver = self::driver($db);
        if ($driver === 'pgsql') {
            // char_length() counts what the database decodes: only UTF-8
            // makes it count characters, as the service's own limits do.
            $encoding = $db->query('SHOW server_encoding')->fetchColumn();
            if ($encoding !== 'UTF8') {
                throw new RuntimeException(
                    "the database encoding is {$encoding}; create it with ENCODING 'UTF8' TEMPLATE template0"
                );
            }
            $db->exec('BEGIN');
            // Two installers at once: the second waits, then finds the table.
            $db->query("SELECT pg_advisory_xact_lock(hashtext('smsjobs install'))");
            $exists = $db->query("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = 'jobsms'")
                ->fetchColumn();
        } else {
            $db->exec('BEGIN IMMEDIATE');
            $exists = $db->query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'jobsms'")
                ->fetchColumn();
        }
        try {
            if ((int) $exists === 0) {
                self::load($db, $driver);
            }
            $db->exec('COMMIT');
        } catch (Throwable $e) {
            $db->exec('ROLLBACK');
            throw $e;
        }
        if ($driver === 'sqlite') {
            self::shareFile($db);
        }
    }

    /** The jobs of one phone number, matched exactly, in idjob order. */
    public function findByPhone(string $telefone): array
    {
        $query = $this->db->prepare(
            'SELECT ' . self::COLUMNS . ' FROM jobsms WHERE telefone = :telefone ORDER BY idjob'
        );
        $query->execute([':telefone' => $telefone]);
        return array_map(self::job(...), $query->fetchAll());
    }

    /** A new job, always pending: only the sender moves it on. */
    public function create(string $telefone, string $mensagem): array
    {
        $query = $this->db->prepare(
            "INSERT INTO jobsms (telefone, mensagem, status) VALUES (:telefone, :mensagem, 'P')"
            . ' RETURNING ' . self::COLUMNS
        );
        $query->execute([':telefone' => $telefone, ':mensagem' => $mensagem]);
        return self::job($query->fetch());
    }

    /** The job with its new status, or null when there is no such job. */
    public function setStatus(int $idjob, string $status): ?array
    {
        $query = $this->db->prepare(
            'UPDATE jobsms SET status = :status WHERE idjob = :idjob RETURNING ' . self::COLUMNS
        );
        $query->bindValue(':status', $status, PDO::PARAM_STR);
        $query->bindValue(':idjob', $idjob, PDO::PARAM_INT);
        $query->execute();
        $row = $query->fetch();
        return $row === false ? null : self::job($row);
    }

    /** The job as it was before removal, or null when there is no such job. */
    public function delete(int $idjob): ?array
    {
        $query = $this->db->prepare('DELETE FROM jobsms WHERE idjob = :idjob RETURNING ' . self::COLUMNS);
        $query->bindValue(':idjob', $idjob, PDO::PARAM_INT);
        $query->execute();
        $row = $query->fetch();
        return $row === false ? null : self::job($row);
    }

    /** Every member is a JSON string, the identifier included. */
    private static function job(array $row): array
    {
        return [
            'idjob' => (string) $row['idjob'],
            'telefone' => (string) $row['telefone'],
            'mensagem' => (string) $row['mensagem'],
            'status' => (string) $row['status'],
        ];
    }

    private static function setting(string $name): ?string
    {
        $value = getenv($name);
        return is_string($value) && $value !== '' ? $value : null;
    }

    private static function connect(string $dsn, bool $persistent = false): PDO
    {
        try {
            $db = new PDO($dsn, self::setting('SMSJOBS_DB_USER'), self::setting('SMSJOBS_DB_PASSWORD'), [
                PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
                PDO::ATTR_DEFAULT_FETCH_MODE => PDO::FETCH_ASSOC,
                // SQLite: waits for a writer in another server worker instead of
                // failing at once. PostgreSQL: gives up connecting after as long.
                PDO::ATTR_TIMEOUT => 5,
                PDO::ATTR_PERSISTENT => $persistent,
            ]);
        } catch (PDOException $e) {
            // Not chained: the message says why, and a trace would carry the DSN.
            throw new StoreUnavailable('cannot connect to the job store: ' . $e->getMessage());
        }
        $driver = self::driver($db);
        if (!in_array($driver, self::DRIVERS, true)) {
            throw new RuntimeException("the job store does not support the PDO driver {$driver}");
        }
        return $db;
    }

    /**
     * A PostgreSQL login costs far more than a search (a new server process
     * and the password exchange), so each server worker keeps its connection.
     * PDO only notices that the server dropped a kept connection (a restart,
     * a terminated session) after a statement on it has failed: a harmless
     * one first, so that the request itself runs on a live connection.
     */
    private static function keptConnection(string $dsn): PDO
    {
        $db = self::connect($dsn, true);
        try {
            $db->query('SELECT 1');
            return $db;
        } catch (PDOException) {
            $db = null;
            return self::connect($dsn, true);
        }
    }

    private static function driver(PDO $db): string
    {
        return (string) $db->getAttribute(PDO::ATTR_DRIVER_NAME);
    }

    /**
     * Builds the database beside its final place and links it in only when
     * complete, so that no request ever sees a half-seeded file. link() never
     * replaces: when two requests race, the first file stays with whatever was
     * written to it meanwhile.
     */
    private static function build(string $path): void
    {
        $folder = dirname($path);
        if (!is_dir($folder) && !mkdir($folder, 0700, true) && !is_dir($folder)) {
            throw new RuntimeException("cannot create the folder {$folder}");
        }
        $partial = sprintf('%s.%d.%s.partial', $path, getmypid(), bin2hex(random_bytes(4)));
        try {
            $db = self::connect('sqlite:' . $partial);
            $db->exec('BEGIN');
            self::load($db, 'sqlite');
            $db->exec('COMMIT');
            self::shareFile($db);
            $db = null;
            if (!@link($partial, $path) && !is_file($path) && !rename($partial, $path)) {
                throw new RuntimeException("cannot create the database {$path}");
            }
        } finally {
            if (is_file($partial)) {
                unlink($partial);
            }
        }
    }

    /**
     * Several server workers use the file at once: with a write-ahead log,
     * searches neither wait for a writer nor hold one up. The mode is kept
     * in the file.
     */
    private static function shareFile(PDO $db): void
    {
        $db->query('PRAGMA journal_mode = WAL');
    }

    /** The schema of the store's dialect, the sample jobs, and what the dialect needs after them. */
    private static function load(PDO $db, string $driver): void
    {
        $db->exec(self::readSql("schema.{$driver}.sql"));
        $db->exec(self::readSql('seed.sql'));
        $after = dirname(__DIR__) . "/sql/after-seed.{$driver}.sql";
        if (is_file($after)) {
            $db->exec(self::readSql("after-seed.{$driver}.sql"));
        }
    }

    private static function readSql(string $name): string
    {
        $text = file_get_contents(dirname(__DIR__) . '/sql/' . $name);
        if ($text === false) {
            throw new RuntimeException("cannot read {$name}");
        }
        return $text;
    }
}
