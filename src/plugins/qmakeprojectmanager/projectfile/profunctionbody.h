#pragma once

class ProFile;

// A user-defined function: the defining block (counted) and where its body starts.
class ProFunctionBody
{
public:
    ProFunctionBody(ProFile *pro, int position);
    ProFunctionBody(const ProFunctionBody &other);
    ProFunctionBody &operator=(const ProFunctionBody &other);
    ~ProFunctionBody();

    ProFile *proFile() const { return m_pro; }
    int position() const { return m_position; }

private:
    ProFile *m_pro;
    int m_position;
};
