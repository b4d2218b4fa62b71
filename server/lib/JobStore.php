<?php

declare(strict_types=1);

/**
 * The SMS jobs of the reference service, kept in one SQLite file.
 *
 * The file lives outside the repository: $SMSJOBS_DB when set, else
 * data/smsjobs.sqlite at the repository root. When it is missing it is built
 * from schema.sql and seed.sql, so a fresh clone (or a test with a fresh
 * temporary folder) starts with the sample jobs.
 *
 * Every value that comes from a request is bound as a statement parameter;
 * the only SQL text ever executed as a whole is schema.sql and seed.sql.
 */
final class JobStore
{
    public const STATUSES = ['P', 'E', 'F'];

    private const COLUMNS = 'idjob, telefone, mensagem, status';

    private function __construct(private readonly PDO $db)
    {
    }

    public static function databasePath(): string
    {
        $path = getenv('SMSJOBS_DB');
        if (is_string($path) && $path !== '') {
            return $path;
        }
        return dirname(__DIR__, 2) . '/data/smsjobs.sqlite';
    }

    public static function open(): self
    {
        $path = self::databasePath();
        if (!is_file($path)) {
            self::build($path);
        }
        return new self(self::connect($path));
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

    private static function connect(string $path): PDO
    {
        return new PDO('sqlite:' . $path, null, null, [
            PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
            PDO::ATTR_DEFAULT_FETCH_MODE => PDO::FETCH_ASSOC,
            // Waits for a writer in another server worker instead of failing at once.
            PDO::ATTR_TIMEOUT => 5,
        ]);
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
            $db = self::connect($partial);
            $db->exec('BEGIN');
            $db->exec(self::readSql('schema.sql'));
            $db->exec(self::readSql('seed.sql'));
            $db->exec('COMMIT');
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

    private static function readSql(string $name): string
    {
        $text = file_get_contents(dirname(__DIR__) . '/' . $name);
        if ($text === false) {
            throw new RuntimeException("cannot read {$name}");
        }
        return $text;
    }
}
